/*
 * Loads, decodes, resizes and caches images. Get builds a key from the normalized name, the mask
 * RGB and the DPI. On a miss it counts one decode and calls LoadForDpi, which reads the archive
 * bytes, decodes them with GDI+ into a premultiplied top-down DIB and resamples when the size
 * differs. Failures are stored as null entries, so the same key is not loaded again.
 * GdiplusSession keeps a count of started sessions, and DecodeImage refuses to work while that
 * count is zero.
 */
#include "uiframework/image_cache.h"

#include <atomic>

#include <objidl.h>
#include <shlwapi.h>
// GDI+ headers expect min and max, which NOMINMAX keeps out of windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "base/scoped_handle.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/image_resample.h"
#include "uiframework/resource_archive.h"

namespace SkinUI {
namespace {

// Started sessions: Windows' GDI+ decodes nothing without one, Wine's does, so
// the decoder refuses too and a program that forgot to start GDI+ shows no
// image under Wine either.
std::atomic<int> g_StartedSessions{0};

// A top-down 32-bit DIB section of that size; bits receives its pixels.
UniqueBitmap MakeDib(int width, int height, void*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // If no pixel pointer came back, the bitmap is dropped, so a caller never gets a bitmap without
  // bits to write into.
  if (!bits) bitmap.Reset();
  return bitmap;
}

std::unique_ptr<CImage> DecodeResource(const std::wstring& name, bool hasMask, DWORD mask) {
  ByteBuffer bytes;
  if (!ReadResource(name, bytes)) return nullptr;
  return DecodeImage(bytes.data(), bytes.size(), hasMask, mask);
}

// The image as drawn at dpi: from the nearer drawn set, resized to the
// 96-DPI size times the scale when it is not that size already.
std::unique_ptr<CImage> LoadForDpi(const std::wstring& name, bool hasMask, DWORD mask, int dpi) {
  std::unique_ptr<CImage> image;
  int drawnScale = 1;
  // When the DPI selects the double-size set, the @2x drawing is tried first. If it is missing,
  // the base name is loaded with drawnScale 1.
  if (ImageSetForDpi(dpi) == 2) {
    image = DecodeResource(DoubleSizeName(name), hasMask, mask);
    if (image) drawnScale = 2;
  }
  if (!image) image = DecodeResource(name, hasMask, mask);
  // Example: a 64-pixel-wide @2x image at 1.5 times kBaseDpi gives MulDiv(64, 3, 4) = 48 pixels.
  if (!image || dpi == kBaseDpi * drawnScale) return image;
  // std::max keeps a tiny image at least 1 pixel wide and tall at low DPI.
  const int width = std::max(1, ::MulDiv(image->Width, dpi, kBaseDpi * drawnScale));
  const int height = std::max(1, ::MulDiv(image->Height, dpi, kBaseDpi * drawnScale));
  // Rounding can land on the image's own size, in which case it is returned without resampling.
  if (width == image->Width && height == image->Height) return image;
  return ResizeImage(*image, width, height);
}

}  // namespace

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A failed start-up leaves the token at 0, so Ok() is false and the destructor does nothing.
  if (Gdiplus::GdiplusStartup(&m_Token, &input, nullptr) != Gdiplus::Ok) m_Token = 0;
  if (m_Token) ++g_StartedSessions;
}

GdiplusSession::~GdiplusSession() {
  // Cached bitmaps are plain GDI objects; they survive GDI+ shut-down.
  if (!m_Token) return;
  --g_StartedSessions;
  Gdiplus::GdiplusShutdown(m_Token);
}

std::unique_ptr<CImage> DecodeImage(const unsigned char* bytes, size_t size, bool hasMask, DWORD mask) {
  // The upper bound keeps the size within the UINT that SHCreateMemStream takes. Without a started
  // session, nothing is decoded.
  if (!bytes || size == 0 || size > 0x7FFFFFFF || g_StartedSessions == 0) return nullptr;
  Utils::ScopedComPtr<IStream> stream(::SHCreateMemStream(bytes, static_cast<UINT>(size)));
  if (!stream) return nullptr;
  Gdiplus::Bitmap source(stream.Get());
  if (source.GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int width = static_cast<int>(source.GetWidth());
  const int height = static_cast<int>(source.GetHeight());
  // The 16384 limit per side caps one DIB at 1 GiB of pixels.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;

  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  // LockBits converts any source format to 32-bit ARGB, so the loop below reads a single layout.
  if (source.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return nullptr;

  void* bits = nullptr;
  auto image = std::make_unique<CImage>();
  image->Bitmap = MakeDib(width, height, bits);
  if (!image->Bitmap) {
    source.UnlockBits(&data);
    return nullptr;
  }
  const DWORD maskRgb = mask & 0x00FFFFFF;
  for (int y = 0; y < height; ++y) {
    // Source rows are addressed by Stride, which can differ from width * 4. Destination rows are
    // packed, because 32-bit DIB rows need no padding.
    const DWORD* in = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    DWORD* out = static_cast<DWORD*>(bits) + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      DWORD pixel = in[x];
      // A pixel matching the mask colour becomes fully transparent black, whatever alpha it had.
      if (hasMask && (pixel & 0x00FFFFFF) == maskRgb) pixel = 0;
      const DWORD alpha = pixel >> 24;
      if (alpha != 255) {
        image->HasAlpha = true;
        // Premultiplies each channel, for example alpha 128 and red 200 gives 200 * 128 / 255 =
        // 100. Opaque pixels skip this and leave HasAlpha unset.
        const DWORD r = ((pixel >> 16) & 0xFF) * alpha / 255;
        const DWORD g = ((pixel >> 8) & 0xFF) * alpha / 255;
        const DWORD b = (pixel & 0xFF) * alpha / 255;
        pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
      }
      out[x] = pixel;
    }
  }
  source.UnlockBits(&data);
  image->Width = width;
  image->Height = height;
  return image;
}

std::unique_ptr<CImage> ResizeImage(const CImage& image, int width, int height) {
  DIBSECTION section{};
  if (!image.Bitmap || ::GetObjectW(image.Bitmap.Get(), sizeof(section), &section) != sizeof(section) ||
      !section.dsBm.bmBits)
    return nullptr;
  ::GdiFlush();
  const auto* in = static_cast<const uint32_t*>(section.dsBm.bmBits);
  // Copies exactly Width * Height pixels; this relies on the packed top-down layout that MakeDib
  // creates.
  const std::vector<uint32_t> source(in, in + static_cast<size_t>(image.Width) * image.Height);
  const std::vector<uint32_t> resized = ResamplePremultiplied(source, image.Width, image.Height, width, height);
  if (resized.empty()) return nullptr;
  void* bits = nullptr;
  auto result = std::make_unique<CImage>();
  result->Bitmap = MakeDib(width, height, bits);
  if (!result->Bitmap) return nullptr;
  std::copy(resized.begin(), resized.end(), static_cast<uint32_t*>(bits));
  result->Width = width;
  result->Height = height;
  // HasAlpha is recomputed from the result, because filtering mixes neighbouring pixels.
  result->HasAlpha = std::any_of(resized.begin(), resized.end(), [](uint32_t p) { return (p >> 24) != 0xFF; });
  return result;
}

std::wstring DoubleSizeName(const std::wstring& name) {
  const size_t slash = name.find_last_of(L"\\/");
  const size_t dot = name.find_last_of(L'.');
  // With no dot, or with the dot in a directory name ("res.d\a"), the suffix goes at the end:
  // "res.d\a@2x".
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return name + L"@2x";
  return name.substr(0, dot) + L"@2x" + name.substr(dot);
}

CImageCache& CImageCache::Instance() {
  static CImageCache cache;
  return cache;
}

const CImage* CImageCache::Get(const std::wstring& name, bool hasMask, DWORD mask, int dpi) {
  if (name.empty()) return nullptr;
  std::wstring key = NormalizeResourceName(name);
  if (hasMask) {
    wchar_t suffix[16];
    // The mask goes into the key as six hex digits of RGB, so one name with different masks is
    // cached separately. The alpha byte is ignored, as it is in decoding.
    wsprintfW(suffix, L"|%06X", static_cast<unsigned>(mask & 0x00FFFFFF));
    key += suffix;
  }
  dpi = SaneDpi(dpi);
  // Keys at the base DPI carry no suffix.
  if (dpi != kBaseDpi) key += L"@" + std::to_wstring(dpi);
  const auto found = m_Images.find(key);
  if (found != m_Images.end()) return found->second.get();
  ++m_Decodes;
  std::unique_ptr<CImage> image = LoadForDpi(name, hasMask, mask, dpi);
  // Even a null image is stored, so a name that failed is not read and decoded again.
  return m_Images.emplace(std::move(key), std::move(image)).first->second.get();
}

}  // namespace SkinUI
