// Real windows under Wine (Xvfb): mouse and keyboard input, notifications,
// timers, tab pages, native edit and combo boxes, default buttons, modal
// loops, centring and the window attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <thread>

#include "ui_test_support.h"
#include "uiframework/check_box.h"
#include "uiframework/combo.h"
#include "uiframework/container.h"
#include "uiframework/edit.h"
#include "uiframework/native_wnd.h"
#include "uiframework/skin_constants.h"

using namespace SkinUI;
using namespace uiframework_test;

namespace {

// Layout shared by every WindowTest: a 300 by 200 window whose top 30 pixels are the drag caption.
// It has a title row holding closebtn, a 40-pixel row with ok, agree, the disabled off, edit and a
// three-item combo, and a two-page tab layout filling the rest. Tests find controls by these names
// and compute click points from these sizes, so changing either here changes what they hit.
const char kWindowLayout[] = R"(<Window size="300,200" caption="0,0,0,30" roundcorner="4,4">
  <Font id="0" name="微软雅黑" size="14" default="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <HorizontalLayout height="30">
      <Control/>
      <Button name="closebtn" width="24" height="24"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Button name="ok" width="60" text="OK"/>
      <CheckBox name="agree" width="60" text="agree"/>
      <Button name="off" width="60" enabled="false"/>
      <Edit name="edit" width="60"/>
      <Combo name="combo" width="60"><Item text="en-US"/><Item text="zh-CN"/><Item text="zh-TW"/></Combo>
    </HorizontalLayout>
    <TabLayout name="tabs">
      <Control name="page0"/>
      <Control name="page1"/>
    </TabLayout>
  </VerticalLayout>
</Window>)";

// Builds a RecordingWindow from kWindowLayout and hands each test an empty Recorded list, so
// counts only reflect what the test itself provokes.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto archive = InstallArchive();
    archive->Add(L"test.xml", std::string(kWindowLayout));
    // Hidden: Wine without a window manager waits 2 s for a shown window to
    // be withdrawn when it is destroyed. Posted input works all the same.
    ASSERT_NE(m_Window.Create(nullptr, L"test", WS_OVERLAPPEDWINDOW, 0), nullptr);
    // The init notification comes through the message loop, so this pumps for up to 2 s until
    // exactly one is recorded; the assertion below fails the test if it never came or came twice.
    PumpMessages(2000, [this] { return Count(kNotifyWindowInit) == 1; });
    ASSERT_EQ(Count(kNotifyWindowInit), 1);
    // Runs layout now so the rectangles that CenterOf and GetPos read are the laid-out ones before
    // any test posts a click.
    m_Window.Host().UpdateLayout();
    // Drops the init notification and anything layout recorded, so every count starts at zero.
    m_Window.Recorded.clear();
  }
  // Replaces the archive installed in SetUp with none, so a later test cannot load this layout by
  // accident.
  void TearDown() override { SetResourceArchive(nullptr); }

  // An empty sender matches any sender: Count(kNotifyClick) counts clicks from every control,
  // while Count(kNotifyClick, L"ok") counts only ok's.
  int Count(const std::wstring& type, const std::wstring& sender = L"") const {
    int n = 0;
    for (const auto& r : m_Window.Recorded)
      if (r.Type == type && (sender.empty() || r.Sender == sender)) ++n;
    return n;
  }
  // Notification types in arrival order, for tests that check order as well as number.
  std::vector<std::wstring> Types() const {
    std::vector<std::wstring> types;
    for (const auto& r : m_Window.Recorded) types.push_back(r.Type);
    return types;
  }
  // Only queues a move, press and release at the control's centre; callers must pump messages
  // before counting anything.
  void PostClick(const wchar_t* name) {
    const LPARAM at = CenterOf(*m_Window.FindControl(name));
    m_Window.PostMessage(WM_MOUSEMOVE, 0, at);
    m_Window.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_Window.PostMessage(WM_LBUTTONUP, 0, at);
  }
  // T must match the interface that kind names, because the pointer GetInterface returns is cast
  // without a check.
  template <typename T>
  T* Get(const wchar_t* name, const wchar_t* kind) {
    return static_cast<T*>(m_Window.FindControl(name)->GetInterface(kind));
  }

  RecordingWindow m_Window{L"test.xml"};
};

}  // namespace

TEST_F(WindowTest, PostedMouseMessagesOnAButtonGiveOneClick) {
  PostClick(L"ok");
  PumpMessages(300);
  EXPECT_EQ(Count(kNotifyClick), 1);
  EXPECT_EQ(Count(kNotifyClick, L"ok"), 1);

  // Disabled buttons and presses released elsewhere give none.
  m_Window.Recorded.clear();
  // The disabled button ignores a full press and release.
  PostClick(L"off");
  // Press on ok, then drag to (150,150) and release there; y 150 is below the 30 + 40 pixel rows,
  // inside the tab area, so the press ends away from ok.
  m_Window.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, CenterOf(*m_Window.FindControl(L"ok")));
  m_Window.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 150));
  m_Window.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 150));
  PumpMessages(300);
  EXPECT_EQ(Count(kNotifyClick), 0);
  // The drag away must also leave ok unpushed, not just silent.
  EXPECT_FALSE(m_Window.FindControl(L"ok")->IsPushed());
}

TEST_F(WindowTest, CheckBoxTogglesAndNotifiesOnlyWhenAsked) {
  auto* agree = Get<CCheckBoxUI>(L"agree", L"CheckBox");
  ASSERT_FALSE(agree->IsSelected());
  PostClick(L"agree");
  PumpMessages(300);
  EXPECT_TRUE(agree->IsSelected());
  // Selection change is recorded before the click, both from agree.
  EXPECT_EQ(Types(), (std::vector<std::wstring>{kNotifySelectChanged, kNotifyClick}));
  EXPECT_EQ(m_Window.Recorded[0].Sender, L"agree");

  m_Window.Recorded.clear();
  // The second argument decides notification: this call clears the check silently, and the next
  // one asks to notify but changes nothing, so Recorded stays empty.
  agree->SetCheck(false, false);
  agree->SetCheck(false, true);  // no change, no notification
  EXPECT_FALSE(agree->IsSelected());
  EXPECT_TRUE(m_Window.Recorded.empty());
  agree->SetCheck(true, true);
  EXPECT_EQ(Count(kNotifySelectChanged, L"agree"), 1);
}

TEST_F(WindowTest, TabPageChangeNotifiesOnceAndReselectingDoesNot) {
  auto* tabs = Get<CTabLayoutUI>(L"tabs", L"TabLayout");
  // SelectItem returns true only when the page actually changes; selecting the current page again
  // returns false.
  EXPECT_TRUE(tabs->SelectItem(1));
  EXPECT_FALSE(tabs->SelectItem(1));
  PumpMessages(50);
  ASSERT_EQ(Count(kNotifyTabSelect), 1);
  EXPECT_EQ(m_Window.Recorded[0].Sender, L"tabs");
  // wParam carries the newly selected index, here 1.
  EXPECT_EQ(m_Window.Recorded[0].wParam, 1u);
  EXPECT_EQ(m_Window.Recorded[0].lParam, 0);
  // Passing false switches back to page 0 without a notification.
  EXPECT_TRUE(tabs->SelectItem(0, false));
  EXPECT_EQ(Count(kNotifyTabSelect), 1) << "a change without notification";
}

TEST_F(WindowTest, ControlTimerFiresWithItsIdUntilKilled) {
  CControlUI* root = m_Window.Host().GetRoot();
  ASSERT_TRUE(root->SetTimer(42, 20));
  // Setting id 42 again returns true but keeps the 20 ms period; with 5000 ms, two ticks could not
  // arrive within the 2 s pump.
  ASSERT_TRUE(root->SetTimer(42, 5000)) << "an active timer is kept, not re-armed";
  PumpMessages(2000, [this] { return Count(kNotifyTimer) >= 2; });
  ASSERT_GE(Count(kNotifyTimer, L"root"), 2) << "the 20 ms period still applies";
  EXPECT_EQ(m_Window.Recorded[0].wParam, 42u);
  EXPECT_TRUE(root->KillTimer(42));
  // The second kill fails because id 42 is no longer active.
  EXPECT_FALSE(root->KillTimer(42));
  // Drains any WM_TIMER queued before the kill; then a 120 ms pump, six 20 ms periods, must see no
  // tick.
  PumpMessages(30);
  m_Window.Recorded.clear();
  PumpMessages(120);
  EXPECT_EQ(Count(kNotifyTimer), 0);
}

// Uses a plain STATIC popup as the host window, so only timers the host set can appear on it.
TEST(ControlHost_Detach, StopsTheTimersItSetOnTheWindowItLeaves) {
  CControlHost host;
  ASSERT_TRUE(BuildInto(host, "<Window><Control/></Window>"));
  const HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  host.Attach(hwnd);
  ASSERT_TRUE(host.GetRoot()->SetTimer(1, 10));
  // Sleeping 60 ms is six 10 ms periods; if Detach left the timer running, a WM_TIMER would be
  // waiting for PeekMessageW.
  host.Detach();
  ::Sleep(60);
  MSG msg{};
  EXPECT_FALSE(::PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) << "the window still gets the host's timer";
  ::DestroyWindow(hwnd);
}

TEST_F(WindowTest, PaintingAfterALayoutChangeLeavesNothingToPaint) {
  const HWND hwnd = m_Window.GetHWND();
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  PumpMessages(200);
  // UpdateWindow paints synchronously, so the layout pass this requests runs inside that paint and
  // must not invalidate the window again.
  m_Window.FindControl(L"ok")->SetFixedWidth(70);  // asks for a layout pass
  ::UpdateWindow(hwnd);
  EXPECT_FALSE(::GetUpdateRect(hwnd, nullptr, FALSE)) << "the layout pass invalidated the window inside its paint";
  EXPECT_EQ(m_Window.FindControl(L"ok")->GetPos().right - m_Window.FindControl(L"ok")->GetPos().left, 70);
  ::ShowWindow(hwnd, SW_HIDE);
}

// With page 0 selected and agree hidden, page0 and ok are shown while page1 and agree are not;
// only shown controls may leave an update region.
TEST_F(WindowTest, OnlyControlsThatAreShownAskForARepaint) {
  const HWND hwnd = m_Window.GetHWND();
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  PumpMessages(200);
  m_Window.FindControl(L"agree")->SetVisible(false);
  ::UpdateWindow(hwnd);
  // (control, whether its Invalidate leaves something to paint)
  const struct {
    const wchar_t* name;
    bool repaints;
  } cases[] = {{L"page0", true}, {L"page1", false}, {L"agree", false}, {L"ok", true}};
  for (const auto& c : cases) {
    ::ValidateRect(hwnd, nullptr);
    m_Window.FindControl(c.name)->Invalidate();
    EXPECT_EQ(::GetUpdateRect(hwnd, nullptr, FALSE) != FALSE, c.repaints) << static_cast<const void*>(c.name);
  }
  ::ShowWindow(hwnd, SW_HIDE);
}

TEST_F(WindowTest, PostedNotificationArrivesAfterALaterSynchronousOne) {
  CControlHost& host = m_Window.Host();
  // With true the notification is posted, so it waits for the message loop, while the false call
  // below is recorded at once, ahead of it.
  host.SendNotify(host.GetRoot(), L"install", 1, 0, true);
  EXPECT_TRUE(m_Window.Recorded.empty()) << "posted: not delivered before the loop runs";
  host.SendNotify(host.GetRoot(), L"checknet", 0, 0, false);
  // PostNotify is called from another thread; it arrives last, after the earlier posted one, with
  // its fields intact.
  std::thread worker([&host] {
    Notification fromWorker;
    fromWorker.Type = L"checknet";
    fromWorker.Sender = host.GetRoot();
    fromWorker.wParam = 65536;
    host.PostNotify(fromWorker);
  });
  worker.join();
  PumpMessages(300, [this] { return m_Window.Recorded.size() >= 3; });
  EXPECT_EQ(Types(), (std::vector<std::wstring>{L"checknet", L"install", L"checknet"}));
  ASSERT_EQ(m_Window.Recorded.size(), 3u);
  // 65536 does not fit in 16 bits, so this shows wParam arrives whole.
  EXPECT_EQ(m_Window.Recorded[2].wParam, 65536u);
  // Sender is recorded by name, root here.
  EXPECT_EQ(m_Window.Recorded[2].Sender, L"root");
}

TEST_F(WindowTest, TabMovesFocusAndEnterOrSpacePressTheFocusedControl) {
  const HWND hwnd = m_Window.GetHWND();
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);  // closebtn
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);  // ok
  PumpMessages(100);
  // Two Tabs go first to closebtn, then to ok; Enter then clicks the focused control.
  ASSERT_EQ(m_Window.Host().Focus().Get(), m_Window.FindControl(L"ok"));
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages(100);
  EXPECT_EQ(Count(kNotifyClick, L"ok"), 1);

  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);  // agree (the disabled button is skipped next)
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_SPACE, 0);
  PumpMessages(100);
  EXPECT_TRUE(Get<CCheckBoxUI>(L"agree", L"CheckBox")->IsSelected());

  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);  // the edit box, a native child
  PumpMessages(100);
  EXPECT_EQ(m_Window.Host().Focus().Get(), m_Window.FindControl(L"edit"));
  // Focusing the edit control also moves system focus into its native child window.
  EXPECT_EQ(::GetFocus(), m_Window.FindControl(L"edit")->GetNativeWindow());
  // Tab out of the native child goes on to the combo, then wraps around.
  ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
  PumpMessages(100);
  EXPECT_EQ(m_Window.Host().Focus().Get(), m_Window.FindControl(L"closebtn"));
}

TEST_F(WindowTest, MessageFilterCanSwallowKeysBeforeTheControlsSeeThem) {
  // When OnFilter returns true the message is swallowed; this filter takes only Escape, so Enter
  // still reaches focused ok.
  m_Window.OnFilter = [](UINT message, WPARAM key) { return message == WM_KEYDOWN && key == VK_ESCAPE; };
  m_Window.FindControl(L"ok")->SetFocus();
  ::PostMessageW(m_Window.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  ::PostMessageW(m_Window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages(100);
  EXPECT_EQ(Count(kNotifyClick, L"ok"), 1) << "Enter still reaches the button";
  m_Window.OnFilter = [](UINT message, WPARAM key) { return message == WM_KEYDOWN && key == VK_RETURN; };
  ::PostMessageW(m_Window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages(100);
  // Now Enter is swallowed, so the count stays at the 1 from before.
  EXPECT_EQ(Count(kNotifyClick, L"ok"), 1) << "a swallowed Enter presses nothing";
}

TEST_F(WindowTest, EditBoxEditsTextAndComboSelectsItems) {
  auto* edit = Get<CEditUI>(L"edit", L"Edit");
  const HWND native = edit->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(::GetWindowLongPtrW(native, GWL_STYLE) & WS_VISIBLE);
  // Text set in code changes the native edit but records no TextChanged; only the native window's
  // own change does.
  edit->SetText(L"C:\\Apps");
  EXPECT_EQ(Count(kNotifyTextChanged), 0) << "programmatic text is not the user's typing";
  ::SendMessageW(native, EM_SETSEL, 7, 7);
  ::SendMessageW(native, WM_CHAR, L'X', 0);
  EXPECT_EQ(edit->GetText(), L"C:\\AppsX");
  EXPECT_EQ(Count(kNotifyTextChanged, L"edit"), 1);

  auto* combo = Get<CComboUI>(L"combo", L"Combo");
  // -1 means no item selected yet.
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_TRUE(combo->SelectItem(2));
  EXPECT_FALSE(combo->SelectItem(2));
  // Index 3 is past the last of the three items (0 to 2), so nothing changes.
  EXPECT_FALSE(combo->SelectItem(3));
  EXPECT_EQ(Count(kNotifyItemSelect, L"combo"), 1);
  EXPECT_EQ(combo->GetText(), L"zh-TW");
  // The user picking an item in the native list.
  const HWND list = combo->GetNativeWindow();
  ::SendMessageW(list, CB_SETCURSEL, 1, 0);
  ::SendMessageW(m_Window.GetHWND(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(Count(kNotifyItemSelect, L"combo"), 2);

  // Native children follow their page and their control's visibility.
  edit->SetVisible(false);
  // Visibility of native children is applied during the layout pass, not by SetVisible itself.
  m_Window.Host().UpdateLayout();
  EXPECT_FALSE(::GetWindowLongPtrW(native, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowTest, WindowTakesLayoutSizeAndRoundedRegion) {
  RECT window{};
  ::GetWindowRect(m_Window.GetHWND(), &window);
  EXPECT_EQ(window.right - window.left, 300);
  EXPECT_EQ(window.bottom - window.top, 200);
  RECT client{};
  ::GetClientRect(m_Window.GetHWND(), &client);
  // Client width equals the 300-pixel window width, so no frame is subtracted.
  EXPECT_EQ(client.right, 300) << "no system frame";
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  // A region is set on the window, as roundcorner asks.
  EXPECT_NE(::GetWindowRgn(m_Window.GetHWND(), region), ERROR);
  ::DeleteObject(region);
  // The drag area answers as a caption except over controls.
  POINT title{100, 10}, close = {0, 0};
  const RECT& closeRect = m_Window.FindControl(L"closebtn")->GetPos();
  close = POINT{(closeRect.left + closeRect.right) / 2, (closeRect.top + closeRect.bottom) / 2};
  ::ClientToScreen(m_Window.GetHWND(), &title);
  ::ClientToScreen(m_Window.GetHWND(), &close);
  // (100,10) lies in the 30-pixel caption over the empty Control, so it answers HTCAPTION; the
  // close button centre inside that band answers HTCLIENT.
  EXPECT_EQ(m_Window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(title.x, title.y)), HTCAPTION);
  EXPECT_EQ(m_Window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLIENT);
}

TEST_F(WindowTest, CloseButtonClosesTheWindowByDefault) {
  PostClick(L"closebtn");
  // Closing destroys the window, so the loop waits until the handle is cleared.
  PumpMessages(1000, [this] { return m_Window.GetHWND() == nullptr; });
  EXPECT_EQ(m_Window.GetHWND(), nullptr);
  EXPECT_EQ(Count(kNotifyClick, L"closebtn"), 1);
}

TEST_F(WindowTest, ModalLoopDisablesTheOwnerAndReturnsTheCloseResult) {
  RecordingWindow dialog(L"test.xml");
  ASSERT_NE(dialog.Create(m_Window.GetHWND(), L"dialog", WS_OVERLAPPEDWINDOW, 0), nullptr);
  dialog.CenterWindow();
  bool ownerEnabledInside = true;
  // The timer fires inside ShowModal's loop: it samples the owner's enabled state there, stops
  // itself and closes the dialog with result 5.
  dialog.OnNotify = [&](Notification& n) {
    if (n.Type == kNotifyTimer) {
      ownerEnabledInside = ::IsWindowEnabled(m_Window.GetHWND()) != FALSE;
      n.Sender->KillTimer(7);
      dialog.Close(5);
    }
  };
  dialog.Host().GetRoot()->SetTimer(7, 30);
  // ShowModal returns the Close value, then the owner is enabled again and the dialog handle
  // cleared.
  EXPECT_EQ(dialog.ShowModal(), 5u);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(::IsWindowEnabled(m_Window.GetHWND()));
  EXPECT_EQ(dialog.GetHWND(), nullptr);
}

TEST_F(WindowTest, QuitMessageEndsTheModalLoopAndIsPostedAgain) {
  RecordingWindow dialog(L"test.xml");
  ASSERT_NE(dialog.Create(m_Window.GetHWND(), L"dialog", WS_OVERLAPPEDWINDOW, 0), nullptr);
  ::PostQuitMessage(3);
  dialog.ShowModal();
  MSG msg{};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_TRUE(::IsWindowEnabled(m_Window.GetHWND()));
}

TEST(Window_Centring, CentresOverTheAnchorInsideTheWorkArea) {
  const RECT area{0, 0, 1280, 1000};
  const struct {
    const char* label;
    RECT anchor;
    SIZE size;
    POINT expected;
  } cases[] = {
      {"work area", area, {600, 400}, {340, 300}},
      {"owner in the middle", {100, 100, 700, 500}, {360, 180}, {220, 210}},
      {"owner near the right edge", {1100, 100, 1280, 300}, {360, 180}, {920, 110}},
      {"owner above the top", {0, -300, 400, 0}, {360, 180}, {20, 0}},
  };
  for (const auto& c : cases) {
    const POINT at = CenteredPosition(c.anchor, c.size, area);
    EXPECT_EQ(at.x, c.expected.x) << c.label;
    EXPECT_EQ(at.y, c.expected.y) << c.label;
  }
}

TEST_F(WindowTest, MovingToAScaledDisplayScalesEveryControlAndClicksFollow) {
  const HWND hwnd = m_Window.GetHWND();
  std::vector<std::pair<std::wstring, RECT>> at96;
  // Records every named control's rectangle at 96 DPI, for comparison after scaling.
  m_Window.Host().GetRoot()->ForEach([&](CControlUI& control) {
    if (!control.GetName().empty()) at96.emplace_back(control.GetName(), control.GetPos());
  });
  RECT edit96{};
  ::GetWindowRect(Get<CEditUI>(L"edit", L"Edit")->GetNativeWindow(), &edit96);
  const HFONT font96 = m_Window.Host().GetFont(0);
  const int line96 = m_Window.Host().GetFontHeight(0);

  // What the system sends when the window reaches a 150 % display: the new
  // DPI and the rectangle it suggests.
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  // 450 by 300 is the 300 by 200 window at 150 %, the size a 144-DPI display suggests.
  RECT suggested{window.left, window.top, window.left + 450, window.top + 300};
  // The DPI is sent in both words of wParam and the suggested rectangle through lParam; without a
  // frame, the client area becomes exactly that rectangle.
  m_Window.SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  m_Window.Host().UpdateLayout();
  EXPECT_EQ(m_Window.Host().GetDpi(), 144);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 450);
  EXPECT_EQ(client.bottom, 300);
  for (const auto& [name, base] : at96) {
    const RECT& r = m_Window.FindControl(name)->GetPos();
    const std::string label(name.begin(), name.end());
    // Each edge lands within one pixel of 1.5 times its 96-DPI value, allowing for rounding.
    EXPECT_NEAR(r.left, base.left * 1.5, 1.0) << label;
    EXPECT_NEAR(r.top, base.top * 1.5, 1.0) << label;
    EXPECT_NEAR(r.right, base.right * 1.5, 1.0) << label;
    EXPECT_NEAR(r.bottom, base.bottom * 1.5, 1.0) << label;
  }
  RECT edit{};
  ::GetWindowRect(Get<CEditUI>(L"edit", L"Edit")->GetNativeWindow(), &edit);
  EXPECT_NEAR(edit.right - edit.left, (edit96.right - edit96.left) * 1.5, 2.0) << "the native edit box follows";
  EXPECT_NEAR(m_Window.Host().GetFontHeight(0), line96 * 1.5, 2.0);
  // A new font handle is created at the new DPI, and the native edit box is switched to it.
  EXPECT_NE(m_Window.Host().GetFont(0), font96);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Get<CEditUI>(L"edit", L"Edit")->GetNativeWindow(), WM_GETFONT, 0, 0)),
            m_Window.Host().GetFont(0))
      << "the edit box is given the new font";

  // Clicks at the scaled places reach the controls there.
  const struct {
    const wchar_t* name;
    const wchar_t* notification;
  } clicks[] = {{L"ok", kNotifyClick}, {L"agree", kNotifySelectChanged}, {L"closebtn", kNotifyClick}};
  for (const auto& c : clicks) {
    m_Window.Recorded.clear();
    const RECT& base = std::find_if(at96.begin(), at96.end(), [&](const auto& e) { return e.first == c.name; })->second;
    // The 96-DPI centre times 1.5: (left + right) / 2 * 1.5 = (left + right) * 3 / 4, likewise for
    // y.
    const LPARAM at = MAKELPARAM((base.left + base.right) * 3 / 4, (base.top + base.bottom) * 3 / 4);
    if (std::wstring(c.name) == L"closebtn") {
      // Swallow the close: the window is needed further on.
      m_Window.OnFilter = [](UINT message, WPARAM) { return message == WM_CLOSE; };
    }
    m_Window.PostMessage(WM_MOUSEMOVE, 0, at);
    m_Window.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_Window.PostMessage(WM_LBUTTONUP, 0, at);
    PumpMessages(300);
    m_Window.OnFilter = nullptr;
    EXPECT_EQ(Count(c.notification, c.name), 1) << std::string(c.name, c.name + wcslen(c.name));
  }

  // And back: the 96-DPI rectangles again, exactly.
  suggested = RECT{window.left, window.top, window.left + 300, window.top + 200};
  m_Window.SendMessage(WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  m_Window.Host().UpdateLayout();
  for (const auto& [name, base] : at96) {
    const RECT& r = m_Window.FindControl(name)->GetPos();
    EXPECT_TRUE(::EqualRect(&r, &base)) << std::string(name.begin(), name.end());
  }
}
