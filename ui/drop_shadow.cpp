/*
 * Keeps a layered, click-through popup behind a parent window by swapping the parent's window
 * procedure. AttachToWindow creates the popup, records the parent in a process-wide table and
 * installs ParentProc. ParentProc looks that entry up on every message, lets OnParentMessage
 * update the status bits and the pending-refresh flag, forwards to the replaced procedure, and
 * after WM_PAINT runs a refresh left pending. Refresh either moves a bitmap whose inputs match
 * m_Drawn or renders a new one, from an image or from the parent's region, and hands it to
 * UpdateLayeredWindow. RegisterShadowClass must succeed first, or attaching does nothing.
 */
#include "ui/drop_shadow.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "uiframework/dpi_scale.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/image_cache.h"
#include "uiframework/image_draw.h"

namespace {

// The same name is registered and passed to CreateWindowExW; an existing class under it makes
// registration succeed without registering again.
constexpr wchar_t kShadowClassName[] = L"SkinShadowWnd";

using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                                  DWORD);

// Process-wide, set once by RegisterShadowClass before the first window.
UpdateLayeredWindowFunction g_UpdateLayeredWindow = nullptr;
// Stays null until UpdateLayeredWindow has been found, so windows are only created with an
// instance that RegisterShadowClass accepted.
HINSTANCE g_Instance = nullptr;

// Which shadow belongs to which hooked parent, and the procedure the hook
// replaced. The entry outlives its shadow when someone hooked the parent
// after us (the shadow is then null and the hook only forwards); it goes with
// the parent's WM_NCDESTROY.
struct HookedParent {
  HWND Parent;
  // Null once the shadow has detached while a later hook still sits on the parent; the entry then
  // only forwards.
  CDropShadow* Shadow;
  // Null between adding the entry and SetWindowLongPtrW returning; ParentProc then falls back to
  // DefWindowProcW.
  WNDPROC Previous;
};
// Held only while the table is read or edited, never while a shadow or window procedure runs, so a
// message sent from inside the forwarded call can re-enter ParentProc.
std::mutex g_HookedLock;
std::vector<HookedParent> g_Hooked;

// Copies the first match out, so the caller keeps using it after the lock is released.
bool FindHooked(HWND parent, HookedParent& found) {
  std::lock_guard<std::mutex> lock(g_HookedLock);
  for (const HookedParent& entry : g_Hooked) {
    if (entry.Parent == parent) {
      found = entry;
      return true;
    }
  }
  return false;
}

// Removes every entry of the parent, not just the first.
void EraseHooked(HWND parent) {
  std::lock_guard<std::mutex> lock(g_HookedLock);
  g_Hooked.erase(std::remove_if(g_Hooked.begin(), g_Hooked.end(),
                                [parent](const HookedParent& entry) { return entry.Parent == parent; }),
                 g_Hooked.end());
}

LRESULT CALLBACK ShadowWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shadow never takes the activation away from its window.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The leftmost and rightmost pixel of every row of the window's region, in
// window coordinates; no rows when the window has no region.
std::vector<RowSpan> RegionRows(HWND window, SIZE size) {
  std::vector<RowSpan> rows;
  SkinUI::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
  // A window without a region makes GetWindowRgn return ERROR, which gives no rows.
  if (!region || ::GetWindowRgn(window, region.Get()) == ERROR) return rows;
  // A call with no buffer returns the size the region data needs.
  const DWORD bytes = ::GetRegionData(region.Get(), 0, nullptr);
  if (bytes < sizeof(RGNDATAHEADER)) return rows;
  std::vector<unsigned char> buffer(bytes);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (::GetRegionData(region.Get(), bytes, data) != bytes) return rows;
  // One row per parent row; a negative height gives none.
  rows.assign(std::max<LONG>(size.cy, 0), RowSpan{});
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    const RECT& r = rects[i];
    const int left = std::max<LONG>(r.left, 0);
    const int right = std::min<LONG>(r.right, size.cx);
    if (left >= right) continue;
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, size.cy); ++y) {
      RowSpan& row = rows[y];
      if (row.Empty()) {
        row = RowSpan{left, right};
      } else {
        // Spans on one row merge, gaps included: rectangles 0..10 and 20..30 on the same row give
        // 0..30.
        row.Left = std::min(row.Left, left);
        row.Right = std::max(row.Right, right);
      }
    }
  }
  return rows;
}

}  // namespace

bool CDropShadow::RegisterShadowClass(HINSTANCE instance) {
  HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
  g_UpdateLayeredWindow =
      user32 ? reinterpret_cast<UpdateLayeredWindowFunction>(
                   reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")))
             : nullptr;
  // Looked up at run time; without it the instance is not stored and every later attach returns at
  // once.
  if (!g_UpdateLayeredWindow) return false;
  g_Instance = instance;
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(instance, kShadowClassName, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &ShadowWindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kShadowClassName;
  return ::RegisterClassExW(&wc) != 0;
}

CDropShadow::~CDropShadow() {
  if (m_ShadowWnd && ::IsWindow(m_ShadowWnd)) ::PostMessageW(m_ShadowWnd, WM_CLOSE, 0, 0);
  Detach();
}

void CDropShadow::Detach() {
  if (!m_Parent) return;
  HookedParent entry{};
  // Only the entry this shadow owns is touched; another shadow's entry for the parent stays as it
  // is.
  if (FindHooked(m_Parent, entry) && entry.Shadow == this) {
    // A parent that outlives its shadow must not call into a destroyed one.
    if (::IsWindow(m_Parent) &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_Parent, GWLP_WNDPROC)) == &CDropShadow::ParentProc) {
      ::SetWindowLongPtrW(m_Parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.Previous));
      EraseHooked(m_Parent);
    } else {
      std::lock_guard<std::mutex> lock(g_HookedLock);
      for (HookedParent& hooked : g_Hooked)
        if (hooked.Parent == m_Parent) hooked.Shadow = nullptr;
    }
  }
  m_Parent = nullptr;
}

void CDropShadow::AttachToWindow(HWND parent) {
  if (!g_UpdateLayeredWindow || !parent || m_Parent) return;
  HookedParent existing{};
  // Any entry blocks, including one left forwarding for a detached shadow.
  if (FindHooked(parent, existing)) return;  // one shadow per window
  m_ShadowWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClassName, nullptr, WS_POPUPWINDOW,
                                  CW_USEDEFAULT, 0, 0, 0, parent, nullptr, g_Instance, nullptr);
  if (!m_ShadowWnd) return;
  m_HasDrawn = false;
  m_Parent = parent;
  m_Dpi = SkinUI::DpiOfWindow(parent);
  {
    std::lock_guard<std::mutex> lock(g_HookedLock);
    // The entry goes in before the procedure is swapped, so ParentProc never sees the parent
    // unknown; Previous is filled in afterwards.
    g_Hooked.push_back(HookedParent{parent, this, nullptr});
  }
  // The initial status follows the style: hidden gives only kEnabled, maximised or minimised gives
  // a visible parent without a shadow, and otherwise the shadow is drawn now.
  const LONG_PTR style = ::GetWindowLongPtrW(parent, GWL_STYLE);
  if (!(style & WS_VISIBLE)) {
    m_Status = kEnabled;
  } else if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
    m_Status = kEnabled | kParentVisible;
  } else {
    m_Status = kEnabled | kParentVisible | kShadowVisible;
    Refresh(parent);
  }
  const auto previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CDropShadow::ParentProc)));
  std::lock_guard<std::mutex> lock(g_HookedLock);
  for (HookedParent& hooked : g_Hooked)
    if (hooked.Parent == parent) hooked.Previous = previous;
}

LRESULT CALLBACK CDropShadow::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HookedParent entry{};
  // Until Previous is known there is nothing to forward to.
  if (!FindHooked(hwnd, entry) || !entry.Previous) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (entry.Shadow) entry.Shadow->OnParentMessage(hwnd, message, wParam, lParam);
  // The entry goes and the shadow forgets its parent, so a later Detach has nothing to restore;
  // the message is still forwarded.
  if (message == WM_NCDESTROY) {
    EraseHooked(hwnd);
    if (entry.Shadow) entry.Shadow->m_Parent = nullptr;
  }
  const LRESULT result = ::CallWindowProcW(entry.Previous, hwnd, message, wParam, lParam);
  // The refresh that showing (or growing) left pending waits until the
  // window has painted: a window that has just been shown appears first and
  // its shadow right after it.
  if (message == WM_PAINT && FindHooked(hwnd, entry) && entry.Shadow) entry.Shadow->OnParentPainted(hwnd);
  return result;
}

void CDropShadow::OnParentPainted(HWND parent) {
  if (!m_UpdatePending) return;
  // Cleared before Refresh, so a paint that Refresh itself causes does not redraw again.
  m_UpdatePending = false;
  Refresh(parent);
}

void CDropShadow::ShowShadow() {
  m_Status |= kShadowVisible;
  // A layered window without a bitmap would show as a black, opaque box
  // that catches the clicks meant for its window: until the first refresh
  // has given it one, Refresh shows it.
  if (m_HasDrawn) ::ShowWindow(m_ShadowWnd, SW_SHOWNOACTIVATE);
}

void CDropShadow::HideShadow() {
  ::ShowWindow(m_ShadowWnd, SW_HIDE);
  m_Status &= ~kShadowVisible;
}

void CDropShadow::OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DPICHANGED:
      // Seen before the window takes its new size, whose WM_SIZE redraws.
      m_Dpi = SkinUI::SaneDpi(LOWORD(wParam));
      m_UpdatePending = true;
      break;
    case WM_DESTROY:
      if (m_ShadowWnd) ::DestroyWindow(m_ShadowWnd);
      m_ShadowWnd = nullptr;
      m_HasDrawn = false;
      // Clearing kEnabled makes later WM_SIZE and WM_SHOWWINDOW messages do nothing.
      m_Status = 0;
      break;
    case WM_MOVE:
      // A move keeps the bitmap and only repositions the popup.
      if (m_Status & kShadowVisible) {
        RECT window{};
        ::GetWindowRect(parent, &window);
        const RECT at = ShadowRect(window);
        ::SetWindowPos(m_ShadowWnd, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case WM_SIZE:
      if (!(m_Status & kEnabled)) break;
      // kParentVisible stays set, so a later restore shows the shadow again.
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED) {
        HideShadow();
      } else if (m_Status & kParentVisible) {
        const WORD width = LOWORD(lParam);
        const WORD height = HIWORD(lParam);
        // Growing repaints the window anyway: recompute once on that paint
        // instead of on every step of a resize.
        if (width <= m_LastWidth && height <= m_LastHeight)
          Refresh(parent);
        else
          m_UpdatePending = true;
        if (!(m_Status & kShadowVisible)) ShowShadow();
      }
      m_LastWidth = LOWORD(lParam);
      m_LastHeight = HIWORD(lParam);
      break;
    case WM_ACTIVATE:
    case WM_EXITSIZEMOVE:
      // A refresh already waiting for the next paint covers this one.
      if ((m_Status & kShadowVisible) && !m_UpdatePending) Refresh(parent);
      break;
    case WM_SHOWWINDOW:
      if (!(m_Status & kEnabled)) break;
      // A zero wParam means the parent is being hidden.
      if (!wParam) {
        HideShadow();
        m_Status &= ~kParentVisible;
      } else if (!(m_Status & kParentVisible)) {
        // Showing the parent defers drawing to its first paint.
        m_UpdatePending = true;
        ShowShadow();
        m_Status |= kParentVisible;
      }
      break;
    default:
      break;
  }
}

ShadowParams CDropShadow::ScaledParams() const {
  ShadowParams params = m_Params;
  // Only Size, offsets and Sharpness are scaled; Darkness and Color are kept as set.
  params.Size = SkinUI::ScaleToDpi(m_Params.Size, m_Dpi);
  params.OffsetX = SkinUI::ScaleToDpi(m_Params.OffsetX, m_Dpi);
  params.OffsetY = SkinUI::ScaleToDpi(m_Params.OffsetY, m_Dpi);
  params.Sharpness = static_cast<unsigned>(SkinUI::ScaleToDpi(static_cast<int>(m_Params.Sharpness), m_Dpi));
  return params;
}

RECT CDropShadow::ScaledOuterMargins() const { return SkinUI::ScaleToDpi(m_OuterMargins, m_Dpi); }

RECT CDropShadow::ShadowRect(const RECT& parentRect) const {
  const LONG width = parentRect.right - parentRect.left;
  const LONG height = parentRect.bottom - parentRect.top;
  RECT rect{};
  // An image shadow grows by the scaled outer margins; a parametric one grows by Size on each
  // side, shifted by the offsets. With a parent at (100,100)-(500,400), scaled size 10 and offsets
  // (2,3): (92,93)-(512,413).
  if (HasImage()) {
    const RECT margins = ScaledOuterMargins();
    rect.left = parentRect.left - margins.left;
    rect.top = parentRect.top - margins.top;
    rect.right = rect.left + width + margins.left + margins.right;
    rect.bottom = rect.top + height + margins.top + margins.bottom;
  } else {
    const ShadowParams params = ScaledParams();
    rect.left = parentRect.left + params.OffsetX - params.Size;
    rect.top = parentRect.top + params.OffsetY - params.Size;
    rect.right = rect.left + width + 2 * params.Size;
    rect.bottom = rect.top + height + 2 * params.Size;
  }
  return rect;
}

bool CDropShadow::DrawImageShadow(HDC dc, SIZE bitmapSize) const {
  SkinUI::ImageSpec imageSpec;
  imageSpec.File = m_Image;
  // The corners are passed unscaled, together with m_Dpi, to DrawImage.
  imageSpec.Corner = RECT{m_OuterMargins.left + m_HoleOffsets.left, m_OuterMargins.top + m_HoleOffsets.top,
                          m_OuterMargins.right + m_HoleOffsets.right, m_OuterMargins.bottom + m_HoleOffsets.bottom};
  return SkinUI::DrawImage(dc, RECT{0, 0, bitmapSize.cx, bitmapSize.cy}, imageSpec, m_Dpi);
}

void CDropShadow::Refresh(HWND parent) {
  if (!m_ShadowWnd || !g_UpdateLayeredWindow || !parent) return;
  RECT window{};
  ::GetWindowRect(parent, &window);
  const RECT at = ShadowRect(window);
  const SIZE size{at.right - at.left, at.bottom - at.top};
  // A negative Size can leave no area; then nothing is drawn or moved.
  if (size.cx <= 0 || size.cy <= 0) return;

  const SIZE parentSize{window.right - window.left, window.bottom - window.top};
  Drawn wanted{size, m_Params, m_Image, m_OuterMargins, m_HoleOffsets, m_Dpi, {}};
  // Only the parametric shadow depends on the region; the image shadow ignores it.
  if (!HasImage()) wanted.ParentRows = RegionRows(parent, parentSize);
  // Same inputs as the bitmap the popup holds: it is only moved.
  if (m_HasDrawn && wanted == m_Drawn) {
    ::SetWindowPos(m_ShadowWnd, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowOnceDrawn();
    return;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top-down, as the computed rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  SkinUI::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return;
  const size_t byteCount = static_cast<size_t>(size.cx) * size.cy * 4;
  // Zeroed so any pixel left undrawn is fully transparent.
  std::memset(bits, 0, byteCount);
  SkinUI::UniqueMemoryDC dc;
  SkinUI::ScopedSelectObject select(dc.Get(), bitmap.Get());

  if (HasImage()) {
    DrawImageShadow(dc.Get(), size);
  } else {
    const ShadowBitmap pixels = ComputeShadowPixels(ScaledParams(), parentSize, wanted.ParentRows);
    // Pixels are copied only when their count matches the bitmap; otherwise it stays transparent.
    if (pixels.Pixels.size() * 4 == byteCount) std::memcpy(bits, pixels.Pixels.data(), byteCount);
  }
  ::GdiFlush();

  ::SetWindowPos(m_ShadowWnd, nullptr, at.left, at.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  POINT destination{at.left, at.top};
  SIZE extent = size;
  POINT source{0, 0};
  // Per-pixel alpha with a constant alpha of 255.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A failed update clears m_HasDrawn, so the next Refresh renders again whatever m_Drawn holds.
  m_HasDrawn = g_UpdateLayeredWindow(m_ShadowWnd, nullptr, &destination, &extent, dc.Get(), &source, 0, &blend,
                                     ULW_ALPHA) != FALSE;
  if (!m_HasDrawn) return;
  m_Drawn = std::move(wanted);
  ++m_BitmapsGiven;
  ShowOnceDrawn();
}

void CDropShadow::ShowOnceDrawn() {
  // The popup stays hidden until it holds a bitmap, even while kShadowVisible is set.
  if ((m_Status & kShadowVisible) && !::IsWindowVisible(m_ShadowWnd)) ::ShowWindow(m_ShadowWnd, SW_SHOWNOACTIVATE);
}

bool CDropShadow::Drawn::operator==(const Drawn& other) const {
  return Size.cx == other.Size.cx && Size.cy == other.Size.cy && Params == other.Params && Image == other.Image &&
         EqualRect(&OuterMargins, &other.OuterMargins) && EqualRect(&HoleOffsets, &other.HoleOffsets) &&
         Dpi == other.Dpi && ParentRows == other.ParentRows;
}

void CDropShadow::RefreshIfShown() {
  // Before attaching, or after the parent's WM_NCDESTROY, m_Parent is null and Refresh returns at
  // once.
  if (m_Status & kShadowVisible) Refresh(m_Parent);
}

bool CDropShadow::SetDarkness(unsigned value) {
  // Each setter checks its range before changing anything, so a refused value leaves the shadow
  // untouched.
  if (value > 255) return false;
  m_Params.Darkness = value;
  RefreshIfShown();
  return true;
}

bool CDropShadow::SetSharpness(unsigned value) {
  if (value > 20) return false;
  m_Params.Sharpness = value;
  RefreshIfShown();
  return true;
}

bool CDropShadow::SetSize(int value) {
  if (!InRange(value, -20, 20)) return false;
  m_Params.Size = value;
  RefreshIfShown();
  return true;
}

bool CDropShadow::SetPosition(int x, int y) {
  if (!InRange(x, -20, 20) || !InRange(y, -20, 20)) return false;
  m_Params.OffsetX = x;
  m_Params.OffsetY = y;
  RefreshIfShown();
  return true;
}

bool CDropShadow::SetColor(COLORREF color) {
  // The top byte is cleared before storing.
  m_Params.Color = color & 0x00FFFFFF;
  RefreshIfShown();
  return true;
}

bool CDropShadow::SetImage(const std::wstring& image, RECT outerMargins, RECT holeOffsets) {
  // The image must load from the cache at the current DPI; an empty name is refused, so this
  // setter never turns an image shadow back into a parametric one.
  if (image.empty() || !SkinUI::CImageCache::Instance().Get(image, false, 0, m_Dpi)) return false;
  m_Image = image;
  m_OuterMargins = outerMargins;
  m_HoleOffsets = holeOffsets;
  RefreshIfShown();
  return true;
}
