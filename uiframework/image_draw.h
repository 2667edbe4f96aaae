#pragma once
// Drawing of an ImageSpec into a control's rectangle: destination and source
// parts, nine-grid corners, hole, tiling and fade. Images come from
// CImageCache; a missing image draws nothing.
#include <windows.h>

#include "uiframework/dpi_scale.h"
#include "uiframework/image_spec.h"

namespace SkinUI {

// Draws for a window at dpi: the image description's dest, source and corner are in
// 96-DPI pixels and scaled, and the image is the cache's one for that DPI.
// Returns false when the image could not be loaded.
bool DrawImage(HDC dc, const RECT& controlRect, const ImageSpec& imageSpec, int dpi = kBaseDpi);

}  // namespace SkinUI
