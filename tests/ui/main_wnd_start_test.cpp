// Starts of the main window: the checks' refusals and their dialogs, the
// start over a recorded installation, the retry after a failed download, and
// one start at a time (the fixture: main_wnd_fixture.h).
#include "main_wnd_fixture.h"

namespace main_wnd_test {
namespace {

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

}  // namespace
}  // namespace main_wnd_test
