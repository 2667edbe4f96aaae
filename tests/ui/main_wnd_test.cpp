// The real main window under Wine, driven through its seams: pipeline reports
// posted as they arrive from the workers, clicks raised on its controls, and
// the system (processes, free space, dialogs, launching, clock, network)
// answered by the test. What the window shows is read back from its controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "settings/installer_config.h"
#include "install/installation_record.h"
#include "utils/registry_access.h"
#include "download/download_codes.h"
#include "install/install_codes.h"
#include "test_paths.h"
#include "tests/uiframework/ui_test_support.h"
#include "ui/main_wnd.h"
#include "ui/main_wnd_constants.h"
#include "ui/skin_archive.h"
#include "uiframework/button.h"
#include "uiframework/check_box.h"
#include "uiframework/container.h"
#include "uiframework/edit.h"
#include "uiframework/label.h"
#include "uiframework/language_table.h"
#include "uiframework/progress.h"
#include "uiframework/skin_constants.h"
#include "utils/directories.h"
#include "utils/path_probes.h"

namespace {

using namespace MainWndNames;

// The tracking calls of the window, recorded instead of sent.
struct TrackedEvent {
  std::wstring Kind;
  std::wstring Name;
  std::wstring Reason;
  float Elapsed;
  std::wstring Ab;
};
std::vector<TrackedEvent> g_Tracked;

constexpr wchar_t kTestRecordKey[] = L"Software\\TovrelTests\\MainWndRecord";
constexpr std::uint64_t kGiB = 1073741824ull;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct ShownDialog {
  std::wstring Layout;
  std::wstring Text;
  std::wstring Caption;
};

struct Opened {
  std::wstring File;
  std::wstring Folder;
  int Show;
};

class MainWndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uiframework_test::EnsureGdiplus();
    std::ifstream file(testing_support::BinaryDir() + "/ui/skin.7z", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::shared_ptr<SkinArchive> archive(SkinArchive::Open(bytes.data(), bytes.size()));
    ASSERT_NE(archive, nullptr) << "the built skin archive is missing";
    SkinUI::SetResourceArchive(archive);
  }
  static void TearDownTestSuite() { SkinUI::SetResourceArchive(nullptr); }

  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
    g_Tracked.clear();
    InstallerConfig.DownloadScale = 0.7;
    InstallerConfig.IsCheckNet = false;
    InstallerConfig.AbValue = L"IN";
    m_Edited = m_Scratch.WindowsPath() + L"\\Apps";
  }
  void TearDown() override {
    m_Window.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
  }

  MainWndServices Services() {
    MainWndServices services;
    RunServices& run = services.Run;
    run.FindProcess = [this](const std::wstring& name) -> DWORD {
      for (const std::wstring& running : m_Running)
        if (running == name) return 4242;
      return 0;
    };
    run.FreeBytes = [this](const std::wstring&) -> std::optional<std::uint64_t> { return m_FreeBytes; };
    run.PackageWritable = [](const std::wstring&) { return true; };
    run.CreateFolder = &Utils::CreateDirectories;
    run.Open = [this](const std::wstring& file, const std::wstring& folder, int show) {
      m_Opened.push_back({file, folder, show});
      if (std::function<void()> hook = std::move(m_OnOpen)) {
        m_OnOpen = nullptr;
        hook();
      }
    };
    run.TickCount = [this] { return m_Now; };
    services.ShowDialog = [this](HWND, const std::wstring& layout, std::optional<std::wstring> text,
                                 std::optional<std::wstring> caption) {
      m_Dialogs.push_back({layout, text.value_or(L"(layout)"), caption.value_or(L"(layout)")});
      if (std::function<void()> hook = std::move(m_OnDialog)) {
        m_OnDialog = nullptr;
        hook();
      }
      if (m_Answers.empty()) return 1;
      const int answer = m_Answers.front();
      m_Answers.pop_front();
      return answer;
    };
    run.CheckNetwork = [this] {
      ++m_NetworkChecks;
      return m_Network;
    };
    run.StartPipeline = [this](CDownloadInstaller&) { ++m_PipelineStarts; };
    run.ReadRecord = [](std::wstring& path, std::wstring& entry) { ReadInstallationRecord(path, entry, kTestRecordKey); };
    run.WriteRecord = [](const std::wstring& folder, const std::wstring& entry) {
      WriteInstallationRecord(folder, entry, kTestRecordKey);
    };
    run.WriteSetIni = &WriteSetIni;
    run.TrackTask = [](const std::wstring& name, const std::wstring& reason, float elapsed, const std::wstring& ab) {
      g_Tracked.push_back({L"task", name, reason, elapsed, ab});
    };
    services.TrackClick = [](const std::wstring& name, const std::wstring& ab) {
      g_Tracked.push_back({L"click", name, L"", 0.0f, ab});
    };
    services.TrackView = [](const std::wstring& ab) { g_Tracked.push_back({L"view", L"安装中", L"", 0.0f, ab}); };
    return services;
  }

  // Creates the window (hidden: Wine without a window manager takes seconds
  // to withdraw a shown one) and lets its start-up finish.
  void Open() {
    m_Window = std::make_unique<CMainWnd>(Services());
    m_Window->Create(nullptr, kTitle, WS_OVERLAPPEDWINDOW, 0);
    m_Hwnd = m_Window->GetHWND();
    Drain();
  }

  // Dispatches what is queued (and what that queues) until the thread is idle.
  void Drain(DWORD quietMs = 30) {
    uiframework_test::PumpMessages(quietMs);
  }

  // A report as the pipeline's workers make it, through the window's listener.
  void Post(int32_t code, double value = 0.0, const std::wstring& text = L"") {
    m_Window->PipelineListener()(code, value, text.c_str());
    Drain();
  }

  SkinUI::CControlUI* Find(const wchar_t* name) { return m_Window->FindControl(name); }
  template <typename T>
  T* Get(const wchar_t* name, const wchar_t* kind) {
    SkinUI::CControlUI* control = Find(name);
    return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
  }
  void Click(const wchar_t* name) {
    ASSERT_NE(Find(name), nullptr) << Narrow(name);
    Get<SkinUI::CButtonUI>(name, L"Button")->Activate();
    Drain();
  }
  // A click notification however the button stands: what a second click
  // delivers before anything could disable it.
  void RawClick(const wchar_t* name) {
    ASSERT_NE(Find(name), nullptr) << Narrow(name);
    m_Window->Host().SendNotify(Find(name), SkinUI::kNotifyClick);
  }
  int Page() { return Get<SkinUI::CTabLayoutUI>(kMainTab, L"TabLayout")->GetCurSel(); }
  std::wstring ProgressText() { return Find(kProgressLb)->GetText(); }
  int Bar() { return Get<SkinUI::CProgressUI>(kInstallPrg, L"Progress")->GetValue(); }
  bool Closed() { return !::IsWindow(m_Hwnd); }
  int Count(const std::wstring& kind, const std::wstring& name) {
    int n = 0;
    for (const TrackedEvent& event : g_Tracked) n += event.Kind == kind && event.Name == name;
    return n;
  }
  const TrackedEvent* Last(const std::wstring& name) {
    for (auto it = g_Tracked.rbegin(); it != g_Tracked.rend(); ++it)
      if (it->Name == name) return &*it;
    return nullptr;
  }

  // From the custom page with the edited folder: the run is on page 2.
  void StartFromCustomPage() {
    Click(kCustomBtn);
    Find(kInstallDirEdit)->SetText(m_Edited);
    Click(kCustomInstallBtn);
    ASSERT_EQ(Page(), 2);
  }

  testing_support::ScratchDir m_Scratch;
  std::wstring m_Edited;
  std::unique_ptr<CMainWnd> m_Window;
  HWND m_Hwnd = nullptr;
  std::vector<std::wstring> m_Running;
  std::optional<std::uint64_t> m_FreeBytes = 100 * kGiB;
  std::vector<Opened> m_Opened;
  std::function<void()> m_OnOpen;
  std::uint32_t m_Now = 1000;
  std::vector<ShownDialog> m_Dialogs;
  std::deque<int> m_Answers;
  // Runs once, while the next dialog is open (in its message loop).
  std::function<void()> m_OnDialog;
  Utils::NetworkCheckResult m_Network = 0;
  std::atomic<int> m_NetworkChecks{0};
  int m_PipelineStarts = 0;
};

TEST_F(MainWndTest, DownloadShowsItsShareOfTheBarAndAsksForPatienceAfterAMinute) {
  Open();
  StartFromCustomPage();
  Post(DL_CODE_START, 1.0);
  Post(DL_CODE_PROGRESS, 0.5);
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请稍候...");
  EXPECT_EQ(Bar(), 35);

  m_Now += 61000;
  Post(DL_CODE_PROGRESS, 0.5);
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请耐心等待...");

  // "下载器启动" once per run, whoever reports it first.
  ::PostMessageW(m_Hwnd, kMsgDownloaderStarted, 0, 0);
  Drain();
  Post(DL_CODE_START, 1.0);
  EXPECT_EQ(Count(L"task", L"下载器启动"), 1);
  EXPECT_EQ(Count(L"task", L"开始下载大包"), 2);
  m_Now += 42000;
  Post(DL_CODE_SUCCESS, 0.0, L"LibCurl");
  ASSERT_NE(Last(L"大包下载完毕"), nullptr);
  EXPECT_EQ(Last(L"大包下载完毕")->Elapsed, 42.0f);
  EXPECT_EQ(Last(L"大包下载完毕")->Ab, L"IN");
  EXPECT_EQ(Count(L"click", L"自定义安装_立即安装"), 1);
  EXPECT_EQ(Count(L"view", L"安装中"), 1);
}

TEST_F(MainWndTest, PackageReportsClimbAndSuccessFinishesTheRun) {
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
    Open();
    StartFromCustomPage();
    const std::wstring folder = m_Edited + L"\\TovrelRezuvOvozuzave";
    EXPECT_EQ(m_Window->InstallFolder(), folder);
    Post(IST_CODE_START);
    std::vector<int> bars;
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
    EXPECT_EQ(afterSuccess, style == 1 ? 2u : 0u);
    Click(kOpenProductBtn);
    EXPECT_TRUE(Closed());
    ASSERT_EQ(m_Opened.size(), style == 0 ? 0u : 2u);
    if (style != 0) {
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
    Post(DL_CODE_PROGRESS, 0.5);
    if (row.packageStarted) Post(IST_CODE_PROGRESS, 0.0);
    const std::wstring before = ProgressText();
    Post(IST_CODE_FAIL, 1000.0, row.text);

    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox2Wnd.xml");
    EXPECT_EQ(m_Dialogs[0].Text, row.shown);
    EXPECT_EQ(m_Dialogs[0].Caption, L"温馨提示");
    EXPECT_EQ(Page(), 0);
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
    Post(code, 1.0, L"可执行卸载文件不存在");
    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox1Wnd.xml");
    EXPECT_EQ(m_Dialogs[0].Text, L"安装程序检测到拓芮电子书转换器\r\n正在运行，请退出程序后再安装");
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
  EXPECT_TRUE(m_Window->Host().HasTimer(animation, 2100)) << "the installing page animates";
  EXPECT_FALSE(Find(kTitleGrpCtn)->IsVisible());
  ::SendMessageW(m_Hwnd, WM_CLOSE, 1, 0);
  Drain();
  EXPECT_FALSE(Closed());

  Post(IST_INFO_MESSAGE, 0.0, L"请重启电脑");
  ASSERT_EQ(m_Dialogs.size(), 1u);
  EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox1Wnd.xml");
  EXPECT_EQ(m_Dialogs[0].Text, L"请重启电脑");
  EXPECT_EQ(m_Dialogs[0].Caption, L"消息");

  Post(IST_CODE_SUCCESS);
  EXPECT_FALSE(m_Window->Host().HasTimer(animation, 2100)) << "the finished page stops the animation";
  EXPECT_TRUE(Find(kTitleGrpCtn)->IsVisible());
  Click(kCloseBtn);
  EXPECT_EQ(m_Dialogs.size(), 1u);
  EXPECT_TRUE(Closed());
}

TEST_F(MainWndTest, CloseButtonAsksBeforeTheRun) {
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
  agreement->Activate();
  Drain();
  EXPECT_FALSE(Get<SkinUI::CCheckBoxUI>(kTreatyBtn, L"CheckBox")->IsSelected());
  EXPECT_FALSE(Find(kCustomBtn)->IsEnabled());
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

  agreement->Activate();
  Drain();
  EXPECT_FALSE(Find(kTipLbl)->IsVisible());
  EXPECT_TRUE(Find(kCustomBtn)->IsEnabled());
}

TEST_F(MainWndTest, RefusedStartsStayOnTheirPageWithTheButtonEnabled) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> freeBytes;
    std::wstring folder;  // empty: the edited folder of the fixture
    bool checkNet;
    Utils::NetworkCheckResult network;
    std::wstring dialog;  // empty: none, the run starts
    std::wstring lowSpaceText = std::wstring();  // language text 104 of a skin that has one
  } rows[] = {
      {"900 MiB free", 900ull * 1048576, L"", false, 0, L"磁盘剩余空间不足1GB，请选择其他安装路径"},
      {"900 MiB free, the skin's own text", 900ull * 1048576, L"", false, 0, L"空间不足", L"空间不足"},
      {"exactly 1 GiB free", kGiB, L"", false, 0, L""},
      {"free space unknown", std::nullopt, L"", false, 0, L"磁盘剩余空间不足1GB，请选择其他安装路径"},
      {"folder that cannot be created", 100 * kGiB, L"Q:\\<>", false, 0, L"无效路径"},
      {"relative folder", 100 * kGiB, L"Apps", false, 0, L"无效路径"},
      {"drive-relative folder", 100 * kGiB, L"C:Apps", false, 0, L"无效路径"},
      {"poor network", 100 * kGiB, L"", true, 65536, L"当前网络环境较差，请在网络通畅时进行安装"},
      {"network fine", 100 * kGiB, L"", true, 65535, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Dialogs.clear();
    m_PipelineStarts = 0;
    m_FreeBytes = row.freeBytes;
    m_Network = row.network;
    InstallerConfig.IsCheckNet = row.checkNet;
    SkinUI::CLanguageTable::Instance().Clear();
    if (!row.lowSpaceText.empty()) SkinUI::CLanguageTable::Instance().Set(104, row.lowSpaceText);
    Open();
    Click(kCustomBtn);
    Find(kInstallDirEdit)->SetText(row.folder.empty() ? m_Edited : row.folder);
    Click(kCustomInstallBtn);
    uiframework_test::PumpMessages(3000, [this] { return !m_Dialogs.empty() || m_PipelineStarts > 0; });
    Drain();
    if (row.dialog.empty()) {
      EXPECT_TRUE(m_Dialogs.empty());
      EXPECT_EQ(m_PipelineStarts, 1);
      EXPECT_EQ(Page(), 2);
    } else {
      ASSERT_EQ(m_Dialogs.size(), 1u);
      EXPECT_EQ(m_Dialogs[0].Layout, L"MessageBox2Wnd.xml");
      EXPECT_EQ(m_Dialogs[0].Text, row.dialog);
      EXPECT_EQ(m_PipelineStarts, 0);
      EXPECT_EQ(Page(), 1);
    }
    EXPECT_TRUE(Find(kCustomInstallBtn)->IsEnabled());
    m_Window.reset();
  }
  SkinUI::CLanguageTable::Instance().Clear();
  EXPECT_FALSE(Utils::IsExistingFolder(L"Apps")) << "a relative folder is never created in the current one";
}

TEST_F(MainWndTest, RecordedInstallationPromptsAtStartUp) {
  const std::wstring recorded = m_Scratch.WindowsPath() + L"\\Installed";
  ::CreateDirectoryW(recorded.c_str(), nullptr);
  struct Row {
    const char* name;
    bool productRunning;
    int answer;
    bool closes;
    int pipelineStarts;
  } rows[] = {
      {"product running", true, 1, true, 0},
      {"open the software", false, 1, true, 0},
      {"install the latest version", false, 0, false, 1},
      {"closed with its close button", false, 2, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Utils::WriteRegistryStringAt(HKEY_CURRENT_USER, kTestRecordKey, L"InstallPath", recorded));
    m_Dialogs.clear();
    m_Opened.clear();
    m_PipelineStarts = 0;
    m_Running.clear();
    if (row.productRunning) m_Running.push_back(L"RezuvOvozuzave.exe");
    m_Answers = {row.answer};
    Open();
    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, row.productRunning ? L"MessageBox1Wnd.xml" : L"InstalledPathTipWnd.xml");
    EXPECT_EQ(Closed(), row.closes);
    EXPECT_EQ(m_PipelineStarts, row.pipelineStarts);
    if (row.pipelineStarts) {
      EXPECT_EQ(m_Window->InstallFolder(), recorded);
    }
    if (!row.productRunning && row.answer == 1) {
      ASSERT_EQ(m_Opened.size(), 1u);
      EXPECT_EQ(m_Opened[0].File, recorded + L"\\RezuvOvozuzave.exe");
      EXPECT_EQ(m_Opened[0].Folder, recorded);
    } else {
      EXPECT_TRUE(m_Opened.empty());
    }
    m_Window.reset();
  }
}

TEST_F(MainWndTest, DownloadFailureDiagnosesAndOffersARetryFromTheStartingPage) {
  struct Row {
    const char* name;
    int answer;
    int pipelineStarts;
    int page;
  } rows[] = {
      {"install again", 0, 2, 2},
      {"try later", 1, 1, 1},
      {"closed", 2, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Dialogs.clear();
    m_PipelineStarts = 0;
    m_Network = 7;
    Open();
    StartFromCustomPage();
    const std::wstring started = m_Window->InstallFolder();
    // The retry installs what the failed run was started with, whatever the
    // widgets say now.
    Find(kInstallDirEdit)->SetText(m_Scratch.WindowsPath() + L"\\Elsewhere");
    m_Answers = {row.answer};
    Post(DL_CODE_FAIL, 28.0, L"LibCurl");
    ASSERT_EQ(m_Dialogs.size(), 1u);
    EXPECT_EQ(m_Dialogs[0].Layout, L"NetworkTipWnd.xml");
    const TrackedEvent* reason = Last(L"下载失败原因");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->Reason.rfind(L"1.code=28；2.msg=LibCurl；3.缓存磁盘容量=100.00G；4.缓存读写权限=可读；", 0), 0u)
        << Narrow(reason->Reason);
    EXPECT_NE(reason->Reason.find(L"5.服务器连接状态code=7"), std::wstring::npos);
    EXPECT_EQ(m_PipelineStarts, row.pipelineStarts);
    EXPECT_EQ(Page(), row.page);
    EXPECT_EQ(m_Window->PreviousPage(), 1);
    EXPECT_EQ(m_Window->InstallFolder(), started);
    m_Window.reset();
  }
}

TEST_F(MainWndTest, OneStartPerClickSequenceUntilTheRunEnds) {
  InstallerConfig.IsCheckNet = true;
  Open();
  // A double click while the network check is out, then Back and the
  // welcome page's button: one check, one pipeline, one view.
  Click(kCustomBtn);
  Find(kInstallDirEdit)->SetText(m_Edited);
  RawClick(kCustomInstallBtn);
  RawClick(kCustomInstallBtn);
  RawClick(kBackBtn);
  RawClick(kDefaultInstallBtn);
  uiframework_test::PumpMessages(3000, [this] { return m_PipelineStarts > 0; });
  Drain();
  EXPECT_EQ(m_NetworkChecks.load(), 1);
  EXPECT_EQ(m_PipelineStarts, 1);
  EXPECT_EQ(Count(L"view", L"安装中"), 1);
  EXPECT_EQ(Count(L"click", L"自定义安装_立即安装"), 1);
  EXPECT_EQ(Count(L"click", L"立即安装"), 0);
  ASSERT_EQ(Page(), 2);

  // While the run goes on nothing starts another; once it has failed, the
  // next click does.
  RawClick(kCustomInstallBtn);
  Drain();
  EXPECT_EQ(m_NetworkChecks.load(), 1);
  Post(IST_CODE_FAIL, 0.0, L"");
  ASSERT_EQ(Page(), 0);
  Click(kCustomBtn);
  Click(kCustomInstallBtn);
  uiframework_test::PumpMessages(3000, [this] { return m_PipelineStarts > 1; });
  EXPECT_EQ(m_NetworkChecks.load(), 2);
  EXPECT_EQ(m_PipelineStarts, 2);
}

// A refused start is under way until its dialog is closed: clicks that reach
// the window from the dialog's message loop start nothing.
TEST_F(MainWndTest, ClicksWhileARefusalIsShownStartNothing) {
  m_FreeBytes = 900ull * 1048576;
  Open();
  Click(kCustomBtn);
  Find(kInstallDirEdit)->SetText(m_Edited);
  m_OnDialog = [this] {
    RawClick(kCustomInstallBtn);
    RawClick(kBackBtn);
    RawClick(kDefaultInstallBtn);
  };
  Click(kCustomInstallBtn);
  Drain();
  ASSERT_EQ(m_Dialogs.size(), 1u) << "one refusal, told once";
  EXPECT_EQ(Count(L"click", L"自定义安装_立即安装"), 1);
  EXPECT_EQ(Count(L"click", L"立即安装"), 0);
  EXPECT_EQ(m_PipelineStarts, 0);
  EXPECT_TRUE(Find(kCustomInstallBtn)->IsEnabled());
  EXPECT_TRUE(Find(kDefaultInstallBtn)->IsEnabled());

  // Once it is closed, the next click is a start of its own.
  m_FreeBytes = 100 * kGiB;
  Click(kDefaultInstallBtn);
  Drain();
  EXPECT_EQ(m_PipelineStarts, 1);
  EXPECT_EQ(Page(), 2);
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
      if (row.secondClick) RawClick(kOpenProductBtn);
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
  ASSERT_TRUE(::PostMessageW(m_Hwnd, kMsgPipelineEvent, 0, static_cast<LPARAM>(0x5EED1234)));
  ASSERT_TRUE(::PostMessageW(m_Hwnd, kMsgPipelineEvent, 0, reinterpret_cast<LPARAM>(&foreign)));
  Drain();
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(m_Dialogs.empty());
  EXPECT_EQ(foreign.Text, L"foreign");

  // The window's own reports still arrive.
  Post(DL_CODE_PROGRESS, 0.5);
  EXPECT_EQ(Bar(), 35);
}

}  // namespace
