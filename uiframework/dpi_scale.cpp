/*
 * Converts between layout units and device pixels and finds a window's DPI, looking up the
 * per-monitor functions in user32 at run time so the code also runs where they do not exist.
 * Scaling goes through MulDiv, whose 64-bit intermediate product cannot overflow. DpiOfWindow
 * falls back to SystemDpi, which in turn falls back to the screen DC's LOGPIXELSX. Every DPI the
 * system reports passes through SaneDpi before it is used.
 */
#include "uiframework/dpi_scale.h"

#include "uiframework/gdi_handles.h"

namespace SkinUI {
namespace {

template <typename Function>
Function UserFunction(const char* name) {
  // GetModuleHandleW takes no reference, so nothing has to be freed; if the module is missing, the
  // function pointer is null.
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

// At 96 the value passes through unchanged; otherwise, for example, 10 at 144 DPI gives MulDiv(10,
// 144, 96) = 15.
int ScaleToDpi(int value, int dpi) { return dpi == kBaseDpi ? value : ::MulDiv(value, dpi, kBaseDpi); }

RECT ScaleToDpi(const RECT& rect, int dpi) {
  return RECT{ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.right, dpi),
              ScaleToDpi(rect.bottom, dpi)};
}

SIZE ScaleToDpi(SIZE size, int dpi) { return SIZE{ScaleToDpi(size.cx, dpi), ScaleToDpi(size.cy, dpi)}; }

int UnscaleFromDpi(int pixels, int dpi) {
  // A non-positive DPI returns the pixels unchanged, so MulDiv never divides by zero; 15 pixels at
  // 144 DPI give 10 units.
  return dpi == kBaseDpi || dpi <= 0 ? pixels : ::MulDiv(pixels, kBaseDpi, dpi);
}

int UnscaleCeil(int pixels, int dpi) {
  if (dpi == kBaseDpi || dpi <= 0 || pixels <= 0) return pixels;
  // The 64-bit product keeps pixels * 96 from overflowing. For 16 pixels at 144 DPI: (1536 + 143)
  // / 144 = 11, and scaling 11 back gives 17, which covers the 16 pixels.
  return static_cast<int>((static_cast<long long>(pixels) * kBaseDpi + dpi - 1) / dpi);
}

RECT UnscaleFromDpi(const RECT& rect, int dpi) {
  return RECT{UnscaleFromDpi(rect.left, dpi), UnscaleFromDpi(rect.top, dpi), UnscaleFromDpi(rect.right, dpi),
              UnscaleFromDpi(rect.bottom, dpi)};
}

// 144 DPI (150 %) is the first value that picks set 2; 143 still picks set 1.
int ImageSetForDpi(int dpi) { return dpi >= kBaseDpi * 3 / 2 ? 2 : 1; }

// A failed query that reports 0 becomes 96.
int SaneDpi(int dpi) { return dpi >= 24 && dpi <= 960 ? dpi : kBaseDpi; }

int SystemDpi() {
  using GetDpiForSystemFunction = UINT(WINAPI*)();
  // The static is looked up once, on the first call, and stays null on systems without the
  // function.
  static const auto getDpiForSystem = UserFunction<GetDpiForSystemFunction>("GetDpiForSystem");
  if (getDpiForSystem) return SaneDpi(static_cast<int>(getDpiForSystem()));
  ScopedScreenDC screen;
  return SaneDpi(::GetDeviceCaps(screen.Get(), LOGPIXELSX));
}

int DpiOfWindow(HWND hwnd) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
  if (hwnd && getDpiForWindow) {
    const UINT dpi = getDpiForWindow(hwnd);
    // GetDpiForWindow returns 0 for a window it cannot resolve, and that case falls through to the
    // system DPI.
    if (dpi != 0) return SaneDpi(static_cast<int>(dpi));
  }
  return SystemDpi();
}

void EnableProcessDpiAwareness() {
  using SetContextFunction = BOOL(WINAPI*)(HANDLE);
  using SetAwareFunction = BOOL(WINAPI*)();
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE, as
  // the pseudo handles the system defines.
  const auto setContext = UserFunction<SetContextFunction>("SetProcessDpiAwarenessContext");
  // The V2 context is tried first. The older setting is used only when the function is missing or
  // both contexts are refused.
  if (setContext && (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
                     setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))))
    return;
  if (const auto setAware = UserFunction<SetAwareFunction>("SetProcessDPIAware")) setAware();
}

}  // namespace SkinUI
