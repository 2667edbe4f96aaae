#pragma once
// Display scale. Layouts, fonts, shadows and image coordinates are written in
// 96-DPI pixels ("layout units"); a window on a display of another DPI draws
// all of them scaled by its DPI / 96. The pure arithmetic is here beside the
// run-time look-ups of the per-monitor functions, which the oldest supported
// Windows lacks.
#include <windows.h>

namespace SkinUI {

constexpr int kBaseDpi = 96;

// value * dpi / 96, rounded to the nearest pixel (halves away from zero).
int ScaleToDpi(int value, int dpi);
RECT ScaleToDpi(const RECT& rect, int dpi);
SIZE ScaleToDpi(SIZE size, int dpi);
// The layout units a length of device pixels takes, rounded to the nearest
// unit; UnscaleCeil rounds up (so that scaling it back covers the pixels).
int UnscaleFromDpi(int pixels, int dpi);
int UnscaleCeil(int pixels, int dpi);
RECT UnscaleFromDpi(const RECT& rect, int dpi);

// Which drawn image set suits the DPI: 1 (the 96-DPI images) or 2 (the
// double-size ones), whichever is nearer; at 150 % the larger set wins, as
// shrinking keeps an image sharper than enlarging it.
int ImageSetForDpi(int dpi);

// The DPI a window draws at: its monitor's where the system knows per-monitor
// DPI, else the system DPI (the screen's LOGPIXELSX). Never below 96 / 4 or
// outside what the arithmetic can take.
int DpiOfWindow(HWND hwnd);
int SystemDpi();
// A DPI as a window or the system reports it, clamped to the range the
// framework lays out for (24..960); anything else is 96.
int SaneDpi(int dpi);

// For programs without the manifest that declares it (test programs, tools):
// makes the process per-monitor DPI aware, or system aware on systems that
// know nothing newer. Must run before the first window.
void EnableProcessDpiAwareness();

}  // namespace SkinUI
