/*
 * Draws an ImageSpec as a nine-grid. DrawImage fetches the cached image for the DPI, scales and
 * clips the destination and source rectangles, and splits both into 3x3 cells by the corner
 * insets. It hands each cell to Blitter, which tiles or stretches it. An opaque, unfaded image
 * goes through StretchBlt; anything else goes through GdiAlphaBlend with per-pixel alpha.
 */
#include "uiframework/image_draw.h"

#include <algorithm>

#include "uiframework/gdi_handles.h"
#include "uiframework/image_cache.h"

namespace SkinUI {
namespace {

struct Blitter {
  HDC Target;
  HDC Source;
  const CImage& Image;
  BYTE Fade;

  void Piece(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (!Image.HasAlpha && Fade == 255) {
      ::StretchBlt(Target, dx, dy, dw, dh, Source, sx, sy, sw, sh, SRCCOPY);
      return;
    }
    // AC_SRC_ALPHA expects premultiplied pixels, which is the form the cache stores.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, Fade, AC_SRC_ALPHA};
    ::GdiAlphaBlend(Target, dx, dy, dw, dh, Source, sx, sy, sw, sh, blend);
  }

  // Repeats the source along the flagged axes instead of stretching it.
  void Tiled(const RECT& d, const RECT& s, bool tileX, bool tileY) const {
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw <= 0 || sh <= 0) return;
    // On an axis that does not tile, the step is the whole destination extent, so the loop runs
    // once and the source is stretched. Example: tiling a 10-wide source across 25 pixels draws
    // pieces of 10, 10 and 5, and the last piece reads only 5 source columns.
    const int stepX = tileX ? sw : d.right - d.left;
    const int stepY = tileY ? sh : d.bottom - d.top;
    if (stepX <= 0 || stepY <= 0) return;
    for (int y = d.top; y < d.bottom; y += stepY) {
      const int h = std::min(stepY, static_cast<int>(d.bottom - y));
      const int srcH = tileY ? h : sh;
      for (int x = d.left; x < d.right; x += stepX) {
        const int w = std::min(stepX, static_cast<int>(d.right - x));
        const int srcW = tileX ? w : sw;
        Piece(x, y, w, h, s.left, s.top, srcW, srcH);
      }
    }
  }
};

}  // namespace

bool DrawImage(HDC dc, const RECT& controlRect, const ImageSpec& imageSpec, int dpi) {
  // An empty spec has nothing to draw, which counts as success.
  if (imageSpec.Empty()) return true;
  const CImage* image = CImageCache::Instance().Get(imageSpec.File, imageSpec.HasMask, imageSpec.Mask, dpi);
  if (!image) return false;

  RECT dest = controlRect;
  if (imageSpec.HasDest) {
    const RECT offsets = ScaleToDpi(imageSpec.Dest, dpi);
    // Dest offsets are relative to the control's top-left corner. Only the right and bottom edges
    // are clipped to the control.
    dest = RECT{controlRect.left + offsets.left, controlRect.top + offsets.top, controlRect.left + offsets.right,
                controlRect.top + offsets.bottom};
    dest.right = std::min(dest.right, controlRect.right);
    dest.bottom = std::min(dest.bottom, controlRect.bottom);
  }
  RECT source{0, 0, image->Width, image->Height};
  if (imageSpec.HasSource) {
    // The cached image is already at the window's scale; so are its parts.
    const RECT part = ScaleToDpi(imageSpec.Source, dpi);
    source.left = std::clamp(part.left, 0L, static_cast<LONG>(image->Width));
    source.top = std::clamp(part.top, 0L, static_cast<LONG>(image->Height));
    // Right and bottom are clamped to at least left and top, so an inverted part becomes empty and
    // is skipped below.
    source.right = std::clamp(part.right, source.left, static_cast<LONG>(image->Width));
    source.bottom = std::clamp(part.bottom, source.top, static_cast<LONG>(image->Height));
  }
  if (dest.right <= dest.left || dest.bottom <= dest.top || source.right <= source.left ||
      source.bottom <= source.top)
    return true;

  UniqueMemoryDC memory(dc);
  ScopedSelectObject select(memory.Get(), image->Bitmap.Get());
  const Blitter blit{dc, memory.Get(), *image, imageSpec.Fade};

  // Corners never exceed half of either rectangle, so pieces never overlap.
  // Image and window share the scale, so a corner is as many pixels in both.
  const RECT corner = ScaleToDpi(imageSpec.Corner, dpi);
  const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const LONG sw = source.right - source.left, sh = source.bottom - source.top;
  // Example: a left corner of 8 with a 12-wide destination and a 30-wide source clamps to 12 / 2 =
  // 6.
  const LONG l = std::clamp(corner.left, 0L, std::min(dw, sw) / 2);
  const LONG r = std::clamp(corner.right, 0L, std::min(dw, sw) / 2);
  const LONG t = std::clamp(corner.top, 0L, std::min(dh, sh) / 2);
  const LONG b = std::clamp(corner.bottom, 0L, std::min(dh, sh) / 2);

  const LONG dx[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const LONG dy[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  const LONG sx[4] = {source.left, source.left + l, source.right - r, source.right};
  const LONG sy[4] = {source.top, source.top + t, source.bottom - b, source.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // With Hole set, the centre cell is left undrawn.
      if (row == 1 && col == 1 && imageSpec.Hole) continue;
      const RECT d{dx[col], dy[row], dx[col + 1], dy[row + 1]};
      const RECT s{sx[col], sy[row], sx[col + 1], sy[row + 1]};
      // Only the middle column tiles horizontally and only the middle row tiles vertically; the
      // corner cells are always stretched.
      blit.Tiled(d, s, imageSpec.TileX && col == 1, imageSpec.TileY && row == 1);
    }
  }
  return true;
}

}  // namespace SkinUI
