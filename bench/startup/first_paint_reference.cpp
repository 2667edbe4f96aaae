// The start-up benchmark's reference: the least a program can do to show a
// window with one image of the skin. It starts GDI+, decodes the PNG named on
// its command line from memory, opens a 600 x 400 window like the
// installer's, paints the image there and, at its first paint, prints the
// milliseconds since its process started and closes.
//   first_paint_reference.exe IMAGE.png
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
// GDI+ headers expect min and max, which NOMINMAX keeps out of windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/process_clock.h"

namespace {

Gdiplus::Bitmap* g_Image = nullptr;
bool g_Painted = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      {
        Gdiplus::Graphics graphics(dc);
        graphics.DrawImage(g_Image, 0, 0, static_cast<INT>(g_Image->GetWidth()), static_cast<INT>(g_Image->GetHeight()));
      }
      ::EndPaint(window, &paint);
      if (!g_Painted) {
        g_Painted = true;
        printf("first_paint_ms=%lld\n", static_cast<long long>(MillisecondsSinceProcessStart()));
        fflush(stdout);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fwprintf(stderr, L"usage: first_paint_reference IMAGE.png\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (bytes.empty() || Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  int exitCode = 1;
  {
    IStream* stream = ::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    std::unique_ptr<Gdiplus::Bitmap> image(stream ? new Gdiplus::Bitmap(stream) : nullptr);
    if (stream) stream->Release();
    if (image && image->GetLastStatus() == Gdiplus::Ok) {
      g_Image = image.get();
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = WindowProc;
      windowClass.hInstance = ::GetModuleHandleW(nullptr);
      windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      windowClass.lpszClassName = L"FirstPaintReference";
      ::RegisterClassExW(&windowClass);
      HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"reference", WS_POPUP | WS_VISIBLE,
                                      CW_USEDEFAULT, CW_USEDEFAULT, 600, 400, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
      MSG message;
      while (window && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      exitCode = g_Painted ? 0 : 1;
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return exitCode;
}
