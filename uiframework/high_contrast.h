#pragma once
// The user's high-contrast setting. With it on, the framework draws texts,
// plates and the focus indicator in the system's colours (which the chosen
// scheme sets) wherever the skin's own colours could vanish against them.
#include <windows.h>

namespace SkinUI {

// SPI_GETHIGHCONTRAST, or else the "Flags" value that Windows keeps the
// setting in (HKCU\Control Panel\Accessibility\HighContrast, bit 1): Wine
// answers the call with "off" always, and only the value carries the setting
// there.
bool IsHighContrastOn();

// A system colour (COLOR_*) as the framework's opaque ARGB.
DWORD SystemArgb(int index);

}  // namespace SkinUI
