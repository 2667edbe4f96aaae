// How much CPU a frame animation costs through the framework: a control's
// background switches between 60 cached 200 x 200 images 33 times a second
// (timer, image change, double-buffered repaint), side by side with a bare
// Win32 reference that paints pre-decoded bitmaps on its own timer. Both run
// at once on their own UI threads; each thread's CPU time is read with
// GetThreadTimes. Prints key=value lines, the ratio last.
//   uiframework_animation_bench.exe [seconds]   (default 10)
// With TOVREL_BENCH_DPI set (for example 144), the framework's window draws
// at that DPI, as on a display scaled to that much (the frames, which have no
// double-size drawing, enlarged once by the framework), and the reference
// paints frames enlarged the same way to the same size.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "png_encode.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/image_cache.h"
#include "uiframework/resource_archive.h"
#include "uiframework/skin_constants.h"
#include "uiframework/skin_window_base.h"

namespace {

// Sixty frames, 200 pixels square, switched every 30 ms (about 33 ticks a second). Both sides use
// the same timer id, but each on its own window.
constexpr int kFrames = 60;
constexpr int kSide = 200;
constexpr UINT kSpanMs = 30;
constexpr UINT kTimerId = 2100;

// GetEnvironmentVariableW returns 0 when the variable is unset, which gives the base DPI; any
// other value is read as a number and passed through SkinUI::SaneDpi.
int BenchDpi() {
  wchar_t value[16] = {};
  if (!::GetEnvironmentVariableW(L"TOVREL_BENCH_DPI", value, 16)) return SkinUI::kBaseDpi;
  return SkinUI::SaneDpi(_wtoi(value));
}

struct RunResult {
  double CpuMs = 0;
  unsigned Ticks = 0;
  unsigned Paints = 0;
};

// Kernel plus user time of the calling thread in milliseconds. FILETIME counts 100-ns units, so
// dividing by 1e4 gives ms (2,500,000 units is 250 ms). Only differences of two readings are used.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
  auto toMs = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return toMs(kernel) + toMs(user);
}

// %.3d pads to three digits, so frame 7 is res\anim\007.png, which matches the 000.png the skin
// names for the first frame.
std::wstring FrameName(int frame) {
  wchar_t name[260];
  swprintf(name, 260, L"res\\anim\\%.3d.png", frame);
  return name;
}

// A frame with a soft alpha edge, so that drawing blends like the real art.
SkinUI::ByteBuffer EncodeFrame(int frame) {
  // Red rises and blue falls by 4 per frame, with green fixed at 0x80, so every frame differs.
  // Frame 10 gives red 40 and blue 215; frame 59 gives red 236 and blue 19, both still within a
  // byte.
  const DWORD colour = (static_cast<DWORD>(frame * 4) << 16) | (0x80u << 8) | static_cast<DWORD>(255 - frame * 4);
  return uiframework_test::EncodePng(kSide, kSide, [colour](int x, int y) {
    const int dx = x - kSide / 2, dy = y - kSide / 2;
    const int distance = dx * dx + dy * dy;
    // Measured from the centre at (100, 100): opaque inside radius 80, half alpha in the ring out
    // to 100, transparent beyond.
    const DWORD alpha = distance < 80 * 80 ? 255 : distance < 100 * 100 ? 128 : 0;
    return (alpha << 24) | colour;
  });
}

// --- the framework side ---------------------------------------------------

class AnimationWindow : public SkinUI::CSkinWindowBase {
 public:
  // Each timer tick of the anim control switches the image by name. Ticks % kFrames wraps after
  // 60, so the cache is asked for the same 60 names again and again. Every notification still goes
  // on to the base class.
  void Notify(SkinUI::Notification& notification) override {
    if (notification.Type == SkinUI::kNotifyTimer && notification.Sender == m_Anim) {
      ++Ticks;
      m_Anim->SetBkImage(FrameName(static_cast<int>(Ticks % kFrames)));
    }
    SkinUI::CSkinWindowBase::Notify(notification);
  }
  unsigned Ticks = 0;

 protected:
  std::wstring GetSkinFile() const override { return L"anim.xml"; }
  std::wstring GetWindowClassName() const override { return L"BenchFrameworkWnd"; }
  void InitWindow() override {
    // The timer is set on the control itself, so its ticks come back through Notify with that
    // control as the sender.
    m_Anim = FindControl(L"anim");
    m_Anim->SetTimer(kTimerId, kSpanMs);
  }

 private:
  SkinUI::CControlUI* m_Anim = nullptr;
};

RunResult RunFramework(DWORD durationMs, int dpi) {
  RunResult result;
  AnimationWindow window;
  // When the window cannot be created, the all-zero result is returned and printed.
  if (!window.Create(nullptr, L"framework", WS_POPUP | WS_VISIBLE, 0, 20, 20)) return result;
  // Imitates the system's message: the new DPI in both words of WPARAM and a suggested rectangle
  // of the scaled side in LPARAM.
  if (dpi != SkinUI::kBaseDpi) {
    // What the system sends when the window lands on a display of that DPI.
    const int side = SkinUI::ScaleToDpi(kSide, dpi);
    RECT suggested{20, 20, 20 + side, 20 + side};
    window.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  }
  const DWORD start = ::GetTickCount();
  const double cpuStart = ThreadCpuMs();
  MSG msg{};
  // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. When idle, the
  // loop waits at most 50 ms, so it checks the deadline again even if no message arrives.
  while (::GetTickCount() - start < durationMs) {
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Counts the WM_PAINT messages taken from the queue before they are handed to the framework.
      if (msg.message == WM_PAINT) ++result.Paints;
      SkinUI::CNativeWnd::DispatchOne(msg);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  // Only the loop is measured; window creation and the DPI change come before cpuStart.
  result.CpuMs = ThreadCpuMs() - cpuStart;
  result.Ticks = window.Ticks;
  return result;
}

// --- the reference side ---------------------------------------------------

struct Reference {
  // Decoded, and enlarged if needed, once before the window exists, so painting costs only
  // blending and copying.
  std::vector<std::unique_ptr<SkinUI::CImage>> Frames;
  int Side = kSide;
  unsigned Current = 0;
  unsigned Ticks = 0;
  unsigned Paints = 0;
};

LRESULT CALLBACK ReferenceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // RunReference stores the state in GWLP_USERDATA before it shows the window and starts the
  // timer.
  auto* state = reinterpret_cast<Reference*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      ++state->Ticks;
      state->Current = state->Ticks % kFrames;
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ++state->Paints;
      SkinUI::ScopedPaint paint(hwnd);
      const int side = state->Side;
      // Each paint builds a fresh back buffer of the side's size, fills it white, alpha-blends the
      // current frame onto it and copies it to the window with one BitBlt. The owners free the
      // bitmap and both DCs at the end of the block.
      SkinUI::UniqueBitmap buffer(::CreateCompatibleBitmap(paint.DC(), side, side));
      SkinUI::UniqueMemoryDC back(paint.DC());
      SkinUI::ScopedSelectObject selectBack(back.Get(), buffer.Get());
      const RECT all{0, 0, side, side};
      ::FillRect(back.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      const SkinUI::CImage& frame = *state->Frames[state->Current];
      SkinUI::UniqueMemoryDC source(paint.DC());
      SkinUI::ScopedSelectObject selectSource(source.Get(), frame.Bitmap.Get());
      // AC_SRC_ALPHA blends with each pixel's own alpha. The source size is the frame's own width
      // and height, the destination size is the side.
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      ::GdiAlphaBlend(back.Get(), 0, 0, side, side, source.Get(), 0, 0, frame.Width, frame.Height, blend);
      ::BitBlt(paint.DC(), 0, 0, side, side, back.Get(), 0, 0, SRCCOPY);
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

RunResult RunReference(DWORD durationMs, const std::vector<SkinUI::ByteBuffer>& pngs, int dpi) {
  RunResult result;
  Reference state;
  // Frames are enlarged once here to the scaled side, the same size the framework's window draws
  // at.
  state.Side = SkinUI::ScaleToDpi(kSide, dpi);
  for (const auto& png : pngs) {
    auto frame = SkinUI::DecodeImage(png.data(), png.size(), false, 0);
    if (frame && state.Side != kSide) frame = SkinUI::ResizeImage(*frame, state.Side, state.Side);
    state.Frames.push_back(std::move(frame));
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ReferenceProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BenchReferenceWnd";
  ::RegisterClassExW(&wc);
  // Created at the base side, then resized to the scaled side before the state is attached and the
  // window shown.
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"reference", WS_POPUP, 260, 20, kSide, kSide, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ::SetWindowPos(hwnd, nullptr, 0, 0, state.Side, state.Side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::SetTimer(hwnd, kTimerId, kSpanMs, nullptr);
  const DWORD start = ::GetTickCount();
  const double cpuStart = ThreadCpuMs();
  MSG msg{};
  while (::GetTickCount() - start < durationMs) {
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  result.CpuMs = ThreadCpuMs() - cpuStart;
  result.Ticks = state.Ticks;
  result.Paints = state.Paints;
  ::DestroyWindow(hwnd);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A seconds argument that is below 1, or unreadable (which _wtoi makes 0), becomes 1.
  const int seconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10;
  const DWORD durationMs = static_cast<DWORD>(seconds) * 1000;
  const int dpi = BenchDpi();
  SkinUI::GdiplusSession gdiplus;

  // The skin and all 60 PNGs are served from memory, so neither side reads the disk. The archive
  // is installed before either thread starts.
  auto archive = std::make_shared<SkinUI::CMemoryArchive>();
  archive->Add(L"anim.xml", std::string(
      "<Window size=\"200,200\"><VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
      "<Control name=\"anim\" bkimage=\"res\\anim\\000.png\"/></VerticalLayout></Window>"));
  std::vector<SkinUI::ByteBuffer> pngs;
  for (int frame = 0; frame < kFrames; ++frame) {
    pngs.push_back(EncodeFrame(frame));
    archive->Add(FrameName(frame), pngs.back());
  }
  SkinUI::SetResourceArchive(archive);

  // Side by side: the reference on its own thread, the framework on this one.
  RunResult reference;
  // The lambda captures by reference; reference is written only by that thread and read only after
  // join.
  std::thread referenceThread([&] { reference = RunReference(durationMs, pngs, dpi); });
  const RunResult framework = RunFramework(durationMs, dpi);
  referenceThread.join();

  std::printf("seconds=%d\n", seconds);
  std::printf("dpi=%d\n", dpi);
  std::printf("frames=%d\n", kFrames);
  // Set against frames, this shows whether the framework decoded each frame once or on every tick.
  std::printf("framework_decodes=%u\n", SkinUI::CImageCache::Instance().DecodeCount());
  std::printf("framework_ticks=%u\n", framework.Ticks);
  std::printf("reference_ticks=%u\n", reference.Ticks);
  std::printf("framework_paints=%u\n", framework.Paints);
  std::printf("reference_paints=%u\n", reference.Paints);
  std::printf("framework_cpu_ms=%.1f\n", framework.CpuMs);
  std::printf("reference_cpu_ms=%.1f\n", reference.CpuMs);
  // Percentage of one core: 500 ms of CPU over a 10,000 ms run prints 5.00.
  std::printf("framework_cpu_percent=%.2f\n", framework.CpuMs * 100.0 / durationMs);
  // A reference time of zero prints 0.00 instead of dividing. Otherwise, 400 ms against 200 ms
  // prints 2.00.
  std::printf("ratio=%.2f\n", reference.CpuMs > 0 ? framework.CpuMs / reference.CpuMs : 0.0);
  std::fflush(stdout);
  return 0;
}
