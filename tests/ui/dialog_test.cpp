// The installer's dialogs and their shadows as real windows under Wine: each
// of the five layouts of the embedded skin shown modally over an owner and
// driven from the owner's timer (which the dialog's loop dispatches) with
// posted clicks and keys typed through the input queue, with screenshots of
// the running dialogs in ui/screens of the build folder.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "png_encode.h"
#include "test_paths.h"
#include "ui/message_box_wnd.h"
#include "ui/skin_archive_factory.h"
#include "ui/skin_frame.h"
#include "ui_test_support.h"
#include "uiframework/skin_window_base.h"

namespace {

constexpr UINT kOwnerProbe = WM_APP + 7;
constexpr UINT_PTR kDriverTimer = 1;
constexpr wchar_t kDialogTitle[] = L"消息框";

void SetUpSkin() {
  static bool done = false;
  if (done) return;
  done = true;
  // Wine without a window manager takes about 2 s to withdraw every shown
  // window it hides or destroys when the window counts as managed; for this
  // program none does (read once, before the first window).
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\ui_dialog_tests.exe\\X11 Driver", 0, nullptr,
                        0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    ::RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
    ::RegCloseKey(key);
  }
  uiframework_test::EnsureGdiplus();
  SkinUI::UseEmbeddedSkinArchive();
  ASSERT_TRUE(CDropShadow::RegisterShadowClass(::GetModuleHandleW(nullptr)));
}

HWND FindOwnedWindow(HWND owner, const wchar_t* className, const wchar_t* title) {
  struct Search {
    HWND Owner;
    const wchar_t* ClassName;
    const wchar_t* Title;
    HWND Found;
  } search{owner, className, title, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t text[64] = {};
        if (::GetWindow(hwnd, GW_OWNER) != s->Owner) return TRUE;
        if (s->Title && (::GetWindowTextW(hwnd, text, 64), std::wstring(text) != s->Title)) return TRUE;
        if (s->ClassName && (::GetClassNameW(hwnd, text, 64), std::wstring(text) != s->ClassName)) return TRUE;
        s->Found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The framework keeps a window's object in the window's user data.
SkinUI::CSkinWindowBase* SkinWindowOf(HWND hwnd) {
  return dynamic_cast<SkinUI::CSkinWindowBase*>(
      reinterpret_cast<SkinUI::CNativeWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
}

RECT WindowRect(HWND hwnd) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  return rect;
}

// The shadow of the parametric layouts: 6 px margin, moved by (1, 1).
RECT ExpectedShadowRect(HWND parent) {
  const RECT p = WindowRect(parent);
  return RECT{p.left - 5, p.top - 5, p.right + 7, p.bottom + 7};
}

void ExpectShadowOf(HWND parent, const std::string& label) {
  const HWND shadow = FindOwnedWindow(parent, L"SkinShadowWnd", nullptr);
  ASSERT_NE(shadow, nullptr) << label;
  const LONG_PTR ex = ::GetWindowLongPtrW(shadow, GWL_EXSTYLE);
  EXPECT_TRUE((ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT)) << label << ": layered and click-through";
  EXPECT_TRUE(::IsWindowVisible(shadow)) << label;
  const RECT actual = WindowRect(shadow);
  const RECT expected = ExpectedShadowRect(parent);
  EXPECT_TRUE(::EqualRect(&actual, &expected)) << label << ": shadow at " << actual.left << "," << actual.top << " "
                                               << actual.right - actual.left << "x" << actual.bottom - actual.top;
}

// The screen under rect as a PNG file.
void SaveScreen(const RECT& rect, const std::string& name) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  uiframework_test::Canvas canvas(width, height);
  HDC screen = ::GetDC(nullptr);
  ::BitBlt(canvas.DC(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::ReleaseDC(nullptr, screen);
  ::GdiFlush();
  const SkinUI::ByteBuffer png =
      uiframework_test::EncodePng(width, height, [&](int x, int y) { return 0xFF000000 | canvas.Pixel(x, y); });
  ASSERT_FALSE(png.empty());
  const std::string folder = testing_support::BinaryDir() + "/ui/screens";
  ::CreateDirectoryW(testing_support::UnixToWindowsPath(folder).c_str(), nullptr);
  const std::wstring path = testing_support::UnixToWindowsPath(folder + "/" + name + ".png");
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
  ::CloseHandle(file);
  EXPECT_EQ(written, png.size());
}

// A plain owner window that runs a script of steps from its timer: inside a
// dialog's modal loop the timer keeps firing, so the steps see the dialog as
// the user would. A step returns true when it is done.
class Owner {
 public:
  Owner() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Owner::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = L"DialogTestOwner";
    ::RegisterClassExW(&wc);
    m_Hwnd = ::CreateWindowExW(0, L"DialogTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 100, 80, 600, 400, nullptr,
                               nullptr, wc.hInstance, this);
    ::SetWindowLongPtrW(m_Hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Owner() { ::DestroyWindow(m_Hwnd); }
  HWND Hwnd() const { return m_Hwnd; }

  void Run(std::vector<std::function<bool()>> steps) {
    m_Steps = std::move(steps);
    m_Next = 0;
    m_Started = ::GetTickCount();
    ::SetTimer(m_Hwnd, kDriverTimer, 40, nullptr);
  }
  void Stop() { ::KillTimer(m_Hwnd, kDriverTimer); }
  bool Finished() const { return m_Next >= m_Steps.size(); }

  int ProbesHandledWhileDialogOpen = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Owner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == WM_TIMER && wParam == kDriverTimer) {
      self->Tick();
      return 0;
    }
    if (self && message == kOwnerProbe) {
      if (FindOwnedWindow(hwnd, nullptr, kDialogTitle)) ++self->ProbesHandledWhileDialogOpen;
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  void Tick() {
    if (::GetTickCount() - m_Started > 15000) {
      // A dialog that does not react must not hang the test run.
      ADD_FAILURE() << "script stuck at step " << m_Next;
      Stop();
      if (HWND dialog = FindOwnedWindow(m_Hwnd, nullptr, kDialogTitle)) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
      return;
    }
    if (m_Next < m_Steps.size() && m_Steps[m_Next]()) ++m_Next;
    if (Finished()) Stop();
  }

  HWND m_Hwnd = nullptr;
  std::vector<std::function<bool()>> m_Steps;
  size_t m_Next = 0;
  DWORD m_Started = 0;
};

void PostClick(HWND dialog, const wchar_t* control) {
  SkinUI::CSkinWindowBase* window = SkinWindowOf(dialog);
  SkinUI::CControlUI* target = window ? window->FindControl(control) : nullptr;
  ASSERT_NE(target, nullptr) << "no control " << testing::PrintToString(std::wstring(control));
  const LPARAM at = uiframework_test::CenterOf(*target);
  ::PostMessageW(dialog, WM_MOUSEMOVE, 0, at);
  ::PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(dialog, WM_LBUTTONUP, 0, at);
}

constexpr wchar_t kAltF4[] = L"Alt+F4";
constexpr wchar_t kEscape[] = L"Escape";
constexpr wchar_t kEnter[] = L"Enter";

// Keys typed as the user types them: through the system's input queue to the
// focused window.
void TypeKeys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> inputs;
  for (const auto& [key, down] : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  ASSERT_EQ(::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

struct DialogCase {
  const char* screen;  // screenshot name, or null
  const wchar_t* layout;
  std::optional<std::wstring> text;
  std::optional<std::wstring> caption;
  const wchar_t* press;  // a control name, or kAltF4, kEscape, kEnter
  int expected;
  const wchar_t* shownText;     // "textLbl" while open, or null when the layout has none
  const wchar_t* shownCaption;  // "captionLbl" while open, or null
};

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpSkin(); }
};

}  // namespace

TEST_F(DialogTest, EachLayoutRunsModallyAndReportsWhatEndedIt) {
  const std::wstring running = L"安装程序检测到拓芮电子书转换器\r\n正在运行，请退出程序后再安装";
  const DialogCase cases[] = {
      {"MessageBox1Wnd", L"MessageBox1Wnd.xml", running, L"温馨提示", L"closebtn", 2, running.c_str(), L"温馨提示"},
      {"MessageBox2Wnd", L"MessageBox2Wnd.xml", L"无效路径", L"温馨提示", kAltF4, 1, L"无效路径", L"温馨提示"},
      {nullptr, L"MessageBox2Wnd.xml", std::nullopt, std::nullopt, L"closebtn", 2, L"TEXT", L"CAPTION"},
      {"exitTipWnd", L"ExitTipWnd.xml", std::nullopt, std::nullopt, L"okBtn", 0, nullptr, nullptr},
      {"InstalledPathTipWnd", L"InstalledPathTipWnd.xml", std::nullopt, std::nullopt, L"cancelBtn", 1, nullptr, nullptr},
      {"NetworkTipWnd", L"NetworkTipWnd.xml", L"ignored", L"ignored", L"closebtn", 2, nullptr, nullptr},
      {nullptr, L"NetworkTipWnd.xml", std::nullopt, std::nullopt, L"okBtn", 0, nullptr, nullptr},
      // The keys of a standard message box: Escape cancels, Enter presses
      // the button that has the focus when the dialog opens (the layout's
      // default: "否" of the exit prompt, "安装最新版本", "重新安装").
      {nullptr, L"MessageBox2Wnd.xml", L"无效路径", L"温馨提示", kEscape, 1, L"无效路径", L"温馨提示"},
      {nullptr, L"NetworkTipWnd.xml", std::nullopt, std::nullopt, kEscape, 1, nullptr, nullptr},
      {nullptr, L"ExitTipWnd.xml", std::nullopt, std::nullopt, kEnter, 1, nullptr, nullptr},
      {nullptr, L"InstalledPathTipWnd.xml", std::nullopt, std::nullopt, kEnter, 0, nullptr, nullptr},
      {nullptr, L"NetworkTipWnd.xml", std::nullopt, std::nullopt, kEnter, 0, nullptr, nullptr},
  };
  // One owner for all: Wine without a window manager takes about 2 s to
  // withdraw each shown window it destroys.
  Owner owner;
  for (const DialogCase& c : cases) {
    const std::string label = testing::PrintToString(std::wstring(c.layout)) + " pressing " +
                              testing::PrintToString(std::wstring(c.press));
    owner.ProbesHandledWhileDialogOpen = 0;
    HWND dialog = nullptr;
    DWORD shownAt = 0;
    owner.Run({
        [&] {
          dialog = FindOwnedWindow(owner.Hwnd(), nullptr, kDialogTitle);
          shownAt = ::GetTickCount();
          return dialog && ::IsWindowVisible(dialog);
        },
        [&] { return ::GetTickCount() - shownAt > 300; },  // painted, shadow drawn
        [&] {
          EXPECT_FALSE(::IsWindowEnabled(owner.Hwnd())) << label << ": the owner is disabled while it runs";
          const LONG_PTR style = ::GetWindowLongPtrW(dialog, GWL_STYLE);
          EXPECT_FALSE(style & (WS_CAPTION | WS_MAXIMIZEBOX)) << label;
          const RECT d = WindowRect(dialog), o = WindowRect(owner.Hwnd());
          EXPECT_EQ(d.left + d.right, o.left + o.right) << label << ": centred over the owner";
          EXPECT_EQ(d.top + d.bottom, o.top + o.bottom) << label;
          SkinUI::CSkinWindowBase* window = SkinWindowOf(dialog);
          auto textOf = [&](const wchar_t* name) {
            SkinUI::CControlUI* control = window->FindControl(name);
            return control ? control->GetText() : std::wstring(L"(none)");
          };
          EXPECT_EQ(textOf(L"textLbl"), c.shownText ? c.shownText : L"(none)") << label;
          EXPECT_EQ(textOf(L"captionLbl"), c.shownCaption ? c.shownCaption : L"(none)") << label;
          ExpectShadowOf(dialog, label);
          if (c.screen) SaveScreen(ExpectedShadowRect(dialog), c.screen);
          EXPECT_EQ(::GetForegroundWindow(), dialog) << label;
          ::PostMessageW(owner.Hwnd(), kOwnerProbe, 0, 0);
          return true;
        },
        [&] {
          if (std::wstring(c.press) == kAltF4)
            TypeKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
          else if (std::wstring(c.press) == kEscape)
            TypeKeys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
          else if (std::wstring(c.press) == kEnter)
            TypeKeys({{VK_RETURN, true}, {VK_RETURN, false}});
          else
            PostClick(dialog, c.press);
          return true;
        },
    });
    const int result = CMessageBoxWnd::ShowModalMessage(owner.Hwnd(), SkinUI::WindowDescriptor::ForLayout(c.layout),
                                                        c.text, c.caption);
    owner.Stop();
    EXPECT_TRUE(owner.Finished()) << label;
    EXPECT_EQ(result, c.expected) << label;
    EXPECT_FALSE(::IsWindow(dialog)) << label;
    EXPECT_TRUE(::IsWindowEnabled(owner.Hwnd())) << label;
    EXPECT_EQ(::GetFocus(), owner.Hwnd()) << label << ": the owner has the focus again";
    EXPECT_EQ(owner.ProbesHandledWhileDialogOpen, 1) << label << ": the owner's message waited for the dialog";
  }
}

TEST(SkinFrameShadow, FollowsItsWindowAndHidesWhileItIsMinimised) {
  SetUpSkin();
  SkinUI::CSkinFrame frame(SkinUI::WindowDescriptor::ForLayout(L"MessageBox1Wnd.xml"));
  ASSERT_NE(frame.Create(nullptr, L"frame", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0), nullptr);
  uiframework_test::PumpMessages(300);
  EXPECT_FALSE(::GetWindowLongPtrW(frame.GetHWND(), GWL_STYLE) & (WS_CAPTION | WS_MAXIMIZEBOX));
  const HWND shadow = frame.Shadow().ShadowWindow();
  ASSERT_NE(shadow, nullptr);
  ExpectShadowOf(frame.GetHWND(), "shown");

  ::SetWindowPos(frame.GetHWND(), nullptr, 230, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  uiframework_test::PumpMessages(100);
  ExpectShadowOf(frame.GetHWND(), "moved");

  ::ShowWindow(frame.GetHWND(), SW_MINIMIZE);
  uiframework_test::PumpMessages(300);
  EXPECT_FALSE(::IsWindowVisible(shadow)) << "minimised";
  ::ShowWindow(frame.GetHWND(), SW_RESTORE);
  uiframework_test::PumpMessages(300);
  ExpectShadowOf(frame.GetHWND(), "restored");

  ::DestroyWindow(frame.GetHWND());
  EXPECT_FALSE(::IsWindow(shadow)) << "the shadow goes with its window";
}

TEST(SkinFrameShadow, AShadowDestroyedBeforeItsWindowUnhooksIt) {
  SetUpSkin();
  const HWND window =
      ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 40, 40, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const LONG_PTR original = ::GetWindowLongPtrW(window, GWLP_WNDPROC);
  {
    CDropShadow shadow;
    shadow.AttachToWindow(window);
    ASSERT_NE(shadow.ShadowWindow(), nullptr);
    EXPECT_NE(::GetWindowLongPtrW(window, GWLP_WNDPROC), original);
  }
  EXPECT_EQ(::GetWindowLongPtrW(window, GWLP_WNDPROC), original);
  // Messages that the hook would have handled must not reach the old shadow.
  ::SetWindowPos(window, nullptr, 60, 60, 300, 150, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  uiframework_test::PumpMessages(100);
  ::ShowWindow(window, SW_HIDE);
  ::DestroyWindow(window);
}
