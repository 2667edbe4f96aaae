/*
 * Reads the high-contrast setting, first from the system call and then from the registry, and
 * converts system colours into the framework's ARGB.
 */
#include "uiframework/high_contrast.h"

#include <cwchar>

namespace SkinUI {

bool IsHighContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
      (contrast.dwFlags & HCF_HIGHCONTRASTON))
    return true;
  wchar_t flags[16] = {};
  DWORD size = sizeof(flags);
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ,
                     nullptr, flags, &size) != ERROR_SUCCESS)
    return false;
  // The value is decimal text. Text that is not a number parses as 0 and reads as off.
  return (std::wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

DWORD SystemArgb(int index) {
  const COLORREF color = ::GetSysColor(index);
  // COLORREF holds red in its low byte; the bytes are repacked with red high and alpha 0xFF.
  return 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
         GetBValue(color);
}

}  // namespace SkinUI
