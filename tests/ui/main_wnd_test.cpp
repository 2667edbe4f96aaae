// The main window's pages as the pipeline's reports move them: progress,
// the finish, failures, closing, and the product's start (the fixture:
// main_wnd_fixture.h).
#include "main_wnd_fixture.h"

namespace main_wnd_test {
namespace {

TEST_F(MainWndTest, DownloadShowsItsShareOfTheBarAndAsksForPatienceAfterAMinute) {
  Open();
  StartFromCustomPage();
  Post(DL_CODE_START, 1.0);
  // The bar shows the download's share: DownloadScale 0.7 from SetUp times 0.5 is 35 %.
  Post(DL_CODE_PROGRESS, 0.5);
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请稍候...");
  EXPECT_EQ(Bar(), 35);

  // The clock is the fixture's m_Now, read through TickCount; 61 s after the start, the same
  // progress switches to the text that asks for patience.
  m_Now += 61000;
  Post(DL_CODE_PROGRESS, 0.5);
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请耐心等待...");

  // "下载器启动" once per run, whoever reports it first.
  ::PostMessageW(m_Hwnd, kMsgDownloaderStarted, 0, 0);
  Drain();
  Post(DL_CODE_START, 1.0);
  // The start arrives once through kMsgDownloaderStarted and once more through DL_CODE_START. The
  // downloader task is tracked once per run, while the package-start task counts every
  // DL_CODE_START, 2 in all.
  EXPECT_EQ(Count(L"task", L"下载器启动"), 1);
  EXPECT_EQ(Count(L"task", L"开始下载大包"), 2);
  m_Now += 42000;
  Post(DL_CODE_SUCCESS, 0.0, L"LibCurl");
  ASSERT_NE(Last(L"大包下载完毕"), nullptr);
  // Elapsed is measured from the latest DL_CODE_START, at m_Now 62000, to success at 104000: 42
  // seconds.
  EXPECT_EQ(Last(L"大包下载完毕")->Elapsed, 42.0f);
  EXPECT_EQ(Last(L"大包下载完毕")->Ab, L"IN");
  // The repeated start reports do not add to the start click or the installing view; each is still
  // tracked once.
  EXPECT_EQ(Count(L"click", L"自定义安装_立即安装"), 1);
  EXPECT_EQ(Count(L"view", L"安装中"), 1);
}

TEST_F(MainWndTest, PackageReportsClimbAndSuccessFinishesTheRun) {
  // Each row decides whether the package reports its top-show and close delays before success. A
  // reported 0 leaves the matching timer unset, and with no reports both timers run.
  struct Row {
    const char* name;
    bool reportDelays;
    double top, close;
    bool timer10, timer11;
  } rows[] = {
      {"default delays", false, 0, 0, true, true},
      {"no top-show, a close delay", true, 0, 5000, false, true},
      {"both zero", true, 0, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
    // A previous row's success left an installation record, which would prompt at start.
    Open();
    StartFromCustomPage();
    // The run installs into a subfolder added to the edited folder.
    const std::wstring folder = m_Edited + L"\\TovrelRezuvOvozuzave";
    EXPECT_EQ(m_Window->InstallFolder(), folder);
    Post(IST_CODE_START);
    std::vector<int> bars;
    // Eight package progress reports climb from 74 in steps of 4 or 5 and stop at 98; only success
    // lifts the bar to 100.
    for (int i = 0; i < 8; ++i) {
      Post(IST_CODE_PROGRESS, 0.0);
      bars.push_back(Bar());
    }
    EXPECT_EQ(bars, (std::vector<int>{74, 79, 83, 88, 92, 97, 98, 98}));
    EXPECT_EQ(ProgressText(), L"正在安装中:98%，请稍候...");
    if (row.reportDelays) {
      Post(IST_INFO_TOP_DETENTION, row.top);
      Post(IST_INFO_CLOSE_DETENTION, row.close);
    }
    Post(IST_CODE_SUCCESS);

    EXPECT_EQ(Page(), 3);
    EXPECT_EQ(Bar(), 100);
    std::wstring recorded;
    // Success writes the folder into the test's record key and writes a set.ini into the folder.
    EXPECT_TRUE(Utils::ReadRegistryStringAt(HKEY_CURRENT_USER, kTestRecordKey, L"InstallPath", recorded));
    EXPECT_EQ(recorded, folder);
    EXPECT_TRUE(Utils::IsExistingFile(folder + L"\\set.ini"));
    SkinUI::CControlUI* root = m_Window->Host().GetRoot();
    EXPECT_EQ(m_Window->Host().HasTimer(root, kTopShowTimer), row.timer10);
    EXPECT_EQ(m_Window->Host().HasTimer(root, kFinishCloseTimer), row.timer11);
    EXPECT_EQ(Count(L"task", L"安装成功"), 1);
    EXPECT_TRUE(m_Opened.empty()) << "start-up style 0 never starts the product";
    m_Window.reset();
    g_Tracked.clear();
  }
}

TEST_F(MainWndTest, StartupStyleDecidesWhoStartsTheProduct) {
  const std::wstring exe = m_Scratch.File("RezuvOvozuzave.exe");
  // The product file exists on disk at the path the package reports.
  std::ofstream(m_Scratch.UnixPath() + "/RezuvOvozuzave.exe") << "MZ";
  for (int style : {0, 1, 2}) {
    SCOPED_TRACE(style);
    // The previous row's success left a record, which would prompt at start.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
    m_Opened.clear();
    Open();
    StartFromCustomPage();
    Post(IST_INFO_EXE_PATH, 0.0, exe);
    Post(IST_INFO_STARTUP_STYLE, style);
    Post(IST_CODE_SUCCESS);
    const size_t afterSuccess = m_Opened.size();
    // Style 1 starts the product at success itself, opening the web page and then the product;
    // styles 0 and 2 open nothing yet.
    EXPECT_EQ(afterSuccess, style == 1 ? 2u : 0u);
    // The open-product button closes the window in every style; it makes the two opens for style
    // 2, adds none for style 1 and opens nothing for style 0.
    Click(kOpenProductBtn);
    EXPECT_TRUE(Closed());
    ASSERT_EQ(m_Opened.size(), style == 0 ? 0u : 2u);
    if (style != 0) {
      // The web page comes first, maximised, and the product second.
      EXPECT_EQ(m_Opened[0].File, L"https://www.volensoft.com/converter");
      EXPECT_EQ(m_Opened[0].Show, SW_SHOWMAXIMIZED);
      EXPECT_EQ(m_Opened[1].File, exe);
    }
    m_Window.reset();
  }
}

TEST_F(MainWndTest, PackageFailureShowsItsTextResetsALateBarAndReturnsToWelcome) {
  struct Row {
    const char* name;
    bool packageStarted;  // bar at 74 rather than 35
    std::wstring text;
    std::wstring shown;
  } rows[] = {
      {"late failure, no text", true, L"", L"安装失败"},
      {"early failure, package text", false, L"磁盘已满", L"磁盘已满"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Dialogs.clear();
    Open();
    StartFromCustomPage();
    // The download's share puts the bar at 35 % before the failure.
    Post(DL_CODE_PROGRESS, 0.5);
    if (row.packageStarted) Post(IST_CODE_PROGRESS, 0.0);
    const std::wstring before = ProgressText();
    // The value 1000.0 shows as code=1000 in the tracked reason.
    Post(IST_CODE_FAIL, 1000.0, row.text);

    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox2Wnd.xml");
    EXPECT_EQ(m_Dialogs[0].Text, row.shown);
    EXPECT_EQ(m_Dialogs[0].Caption, L"温馨提示");
    EXPECT_EQ(Page(), 0);
    // A failure after package progress resets the bar and its text to 0; a failure during the
    // download leaves both as they were.
    EXPECT_EQ(Bar(), row.packageStarted ? 0 : 35);
    EXPECT_EQ(ProgressText(), row.packageStarted ? L"正在安装中:0%，请稍候..." : before);
    ASSERT_NE(Last(L"安装失败原因"), nullptr);
    EXPECT_EQ(Last(L"安装失败原因")->Reason, L":1.code=1000；2.msg=" + row.text);
    m_Window.reset();
  }
}

TEST_F(MainWndTest, FailedRemovalShowsTheRunningMessageAndGoesBackWhereTheUserStarted) {
  for (int32_t code : {UNIST_CODE_FAIL, UNIST_CODE_ERROR}) {
    SCOPED_TRACE(code);
    m_Dialogs.clear();
    Open();
    StartFromCustomPage();
    // The report's own text is not shown; both removal codes give the fixed message about the
    // running program.
    Post(code, 1.0, L"可执行卸载文件不存在");
    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox1Wnd.xml");
    EXPECT_EQ(m_Dialogs[0].Text, L"安装程序检测到拓芮电子书转换器\r\n正在运行，请退出程序后再安装");
    // The window goes back to page 1, the custom page the run was started from, and stays open.
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Closed());
    m_Window.reset();
  }
}

TEST_F(MainWndTest, InstallingPageIgnoresCloseAndFinishedPageClosesWithoutAsking) {
  Open();
  StartFromCustomPage();
  SkinUI::CControlUI* animation = Find(kProgressAnimation);
  ASSERT_NE(animation, nullptr) << "the layout's SequenceLabel is built";
  // Timer 2100 on the animation control runs only while the installing page is shown.
  EXPECT_TRUE(m_Window->Host().HasTimer(animation, 2100)) << "the installing page animates";
  EXPECT_FALSE(Find(kTitleGrpCtn)->IsVisible());
  ::SendMessageW(m_Hwnd, WM_CLOSE, 1, 0);
  Drain();
  // WM_CLOSE is ignored while the installation runs.
  EXPECT_FALSE(Closed());

  Post(IST_INFO_MESSAGE, 0.0, L"请重启电脑");
  ASSERT_EQ(m_Dialogs.size(), 1u);
  EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox1Wnd.xml");
  EXPECT_EQ(m_Dialogs[0].Text, L"请重启电脑");
  EXPECT_EQ(m_Dialogs[0].Caption, L"消息");

  Post(IST_CODE_SUCCESS);
  EXPECT_FALSE(m_Window->Host().HasTimer(animation, 2100)) << "the finished page stops the animation";
  EXPECT_TRUE(Find(kTitleGrpCtn)->IsVisible());
  // On the finished page the close button closes the window with no exit dialog; the dialog count
  // stays at the earlier info message.
  Click(kCloseBtn);
  EXPECT_EQ(m_Dialogs.size(), 1u);
  EXPECT_TRUE(Closed());
}

TEST_F(MainWndTest, CloseButtonAsksBeforeTheRun) {
  // The answer given to the exit-tip dialog: only 0 closes the window, while 1 and 2 keep it.
  for (int answer : {1, 2, 0}) {
    SCOPED_TRACE(answer);
    m_Dialogs.clear();
    m_Answers = {answer};
    Open();
    Click(kCloseBtn);
    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"ExitTipWnd.xml");
    EXPECT_EQ(Closed(), answer == 0);
    m_Window.reset();
  }
}

TEST_F(MainWndTest, ClearedAgreementShowsTheTipAndStartsNothing) {
  Open();
  auto* agreement = Get<SkinUI::CCheckBoxUI>(kTreatyCb, L"CheckBox");
  // Activating the checkbox clears the agreement, which also unselects the link's checkbox and
  // disables the custom button.
  agreement->Activate();
  Drain();
  EXPECT_FALSE(Get<SkinUI::CCheckBoxUI>(kTreatyBtn, L"CheckBox")->IsSelected());
  EXPECT_FALSE(Find(kCustomBtn)->IsEnabled());
  // Without the agreement, a start shows the tip label and stays on page 0 with nothing started.
  Click(kDefaultInstallBtn);
  EXPECT_TRUE(Find(kTipLbl)->IsVisible());
  EXPECT_EQ(m_PipelineStarts, 0);
  EXPECT_EQ(Page(), 0);

  // The link opens the terms and leaves the agreement alone.
  Click(kTreatyBtn);
  ASSERT_EQ(m_Opened.size(), 1u);
  EXPECT_EQ(m_Opened[0].File, L"https://www.volensoft.com/terms");
  EXPECT_FALSE(agreement->IsSelected());
  EXPECT_FALSE(Get<SkinUI::CCheckBoxUI>(kTreatyBtn, L"CheckBox")->IsSelected());

  // Selecting the agreement again hides the tip and enables the custom button again.
  agreement->Activate();
  Drain();
  EXPECT_FALSE(Find(kTipLbl)->IsVisible());
  EXPECT_TRUE(Find(kCustomBtn)->IsEnabled());
}

TEST_F(MainWndTest, ProductStartsOnceAndNeverAfterTheWindowClosed) {
  const std::wstring exe = m_Scratch.File("RezuvOvozuzave.exe");
  std::ofstream(m_Scratch.UnixPath() + "/RezuvOvozuzave.exe") << "MZ";
  struct Row {
    const char* name;
    bool secondClick;     // "立即体验" clicked again while the page opens
    bool closedMeanwhile;  // the window closes while the page opens
    size_t opened;
  } rows[] = {
      {"double click", true, false, 2},
      {"window closed before the product's turn", false, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
    m_Opened.clear();
    Open();
    StartFromCustomPage();
    Post(IST_INFO_EXE_PATH, 0.0, exe);
    Post(IST_INFO_STARTUP_STYLE, 2);
    Post(IST_CODE_SUCCESS);
    ASSERT_EQ(Page(), 3);
    // The web page opens first; what happens while it does comes in here.
    m_OnOpen = [&] {
      // This hook runs once, inside the first Open call of the click, the one for the web page.
      if (row.secondClick) RawClick(kOpenProductBtn);
      // The close is posted rather than sent, so it is queued while the page opens; the product is
      // then not opened, which leaves one open.
      if (row.closedMeanwhile) ::PostMessageW(m_Hwnd, WM_CLOSE, 1, 0);
    };
    RawClick(kOpenProductBtn);
    Drain();
    EXPECT_TRUE(Closed());
    ASSERT_EQ(m_Opened.size(), row.opened);
    EXPECT_EQ(m_Opened[0].File, L"https://www.volensoft.com/converter");
    if (row.opened == 2) {
      EXPECT_EQ(m_Opened[1].File, exe);
    }
    // However many clicks arrive, the product button's click is tracked once.
    EXPECT_EQ(Count(L"click", L"立即体验"), 1);
    m_Window.reset();
    g_Tracked.clear();
  }
}

TEST_F(MainWndTest, PipelineMessageTakesOnlyRecordsThisWindowPosted) {
  Open();
  StartFromCustomPage();
  // A made-up pointer, and a real record nobody posted through the window:
  // both are ignored and neither is touched.
  PipelineEventRecord foreign{IST_CODE_FAIL, 0.0, L"foreign"};
  // A value the window never posted.
  ASSERT_TRUE(::PostMessageW(m_Hwnd, kMsgPipelineEvent, 0, static_cast<LPARAM>(0x5EED1234)));
  ASSERT_TRUE(::PostMessageW(m_Hwnd, kMsgPipelineEvent, 0, reinterpret_cast<LPARAM>(&foreign)));
  Drain();
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(m_Dialogs.empty());
  // The foreign record is left untouched.
  EXPECT_EQ(foreign.Text, L"foreign");

  // The window's own reports still arrive.
  Post(DL_CODE_PROGRESS, 0.5);
  // Records from the window's own listener are still handled: 0.5 of the 0.7 download share gives
  // 35.
  EXPECT_EQ(Bar(), 35);
}

}  // namespace
}  // namespace main_wnd_test
