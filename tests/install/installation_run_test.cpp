// The installation run without a window: its checks, what it makes of report
// sequences (steps, task events, the record, the silent exit code) and the
// start of the product, with the system answered by the test.
#include "install/installation_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/silent_install.h"
#include "app/startup.h"
#include "download/download_codes.h"
#include "install/download_installer.h"
#include "install/install_codes.h"
#include "settings/installer_config.h"
#include "test_paths.h"
#include "utils/directories.h"
#include "utils/path_probes.h"

namespace {

// One GiB in bytes, 2^30; the free-space rows count in it, and the checks let exactly one GiB
// pass.
constexpr std::uint64_t kGiB = 1073741824ull;

// One TrackTask call as the fixture saw it: the task's name, its diagnosis text, the seconds
// passed and the A/B group the run attached.
struct Task {
  std::wstring Name;
  std::wstring Reason;
  float Elapsed;
  std::wstring Ab;
};

// InstallerConfig is process-wide, so SetUp sets what every test here relies on: no network check
// unless a row asks, a download share of 0.7 (a download half done shows 35) and the A/B group B2;
// TearDown sets the group to IN.
class InstallationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallerConfig.IsCheckNet = false;
    InstallerConfig.DownloadScale = 0.7;
    InstallerConfig.AbValue = L"B2";
    m_Folder = m_Scratch.File("Tovrel");
  }
  void TearDown() override { InstallerConfig.AbValue = L"IN"; }

  // Every system call of the run is answered from the fixture's fields, so a test steers the run
  // by setting them and reads back what it did from the vectors; only CreateFolder touches the
  // disk, so a folder that cannot be created fails for real.
  RunServices Services() {
    RunServices services;
    // A name in m_Running is reported as running with process id 4242, and any other name as not
    // running (0).
    services.FindProcess = [this](const std::wstring& name) -> DWORD {
      for (const std::wstring& running : m_Running)
        if (running == name) return 4242;
      return 0;
    };
    // m_FreeBytes without a value means the free space could not be read, which the checks treat
    // as too little.
    services.FreeBytes = [this](const std::wstring&) { return m_FreeBytes; };
    services.PackageWritable = [](const std::wstring&) { return true; };
    services.CreateFolder = &Utils::CreateDirectories;
    services.CheckNetwork = [this] {
      ++m_NetworkChecks;
      return m_Network;
    };
    services.TickCount = [this] { return m_Now; };
    services.ReadRecord = [this](std::wstring& path, std::wstring& entry) {
      path = m_RecordedPath;
      entry = m_RecordedPath.empty() ? std::wstring() : m_RecordedPath + L"\\uninst.ep";
    };
    // Writes and the "forgotten" marker go into one vector, so a test sees their order, such as
    // the old record forgotten before the new one is written.
    services.WriteRecord = [this](const std::wstring& folder, const std::wstring& entry) {
      m_Records.push_back(folder + L"|" + entry);
    };
    services.ForgetRecord = [this] { m_Records.push_back(L"forgotten"); };
    services.WriteSetIni = [this](const std::wstring& folder) { m_SetIni.push_back(folder); };
    services.Open = [this](const std::wstring& file, const std::wstring&, int) { m_Opened.push_back(file); };
    // No pipeline runs: the tests feed its reports to Handle themselves, and only the number of
    // starts is kept.
    services.StartPipeline = [this](CDownloadInstaller&) { ++m_PipelineStarts; };
    services.TrackTask = [this](const std::wstring& name, const std::wstring& reason, float elapsed,
                                const std::wstring& ab) { m_Tasks.push_back({name, reason, elapsed, ab}); };
    return services;
  }

  // A run prepared for m_Folder and started.
  std::unique_ptr<InstallationRun> StartedRun() {
    // With the fixture's defaults (nothing running, 100 GiB free, no network check) Prepare passes
    // and Start begins the run.
    auto run = std::make_unique<InstallationRun>(Services());
    InstallationOptions choice;
    choice.InstallFolder = m_Folder;
    EXPECT_EQ(run->Prepare(choice), StartRefusal::None);
    EXPECT_TRUE(run->Start());
    return run;
  }

  // Only the names, in the order sent, so whole task sequences can be compared.
  std::vector<std::wstring> TaskNames() const {
    std::vector<std::wstring> names;
    for (const Task& task : m_Tasks) names.push_back(task.Name);
    return names;
  }

  testing_support::ScratchDir m_Scratch;
  std::wstring m_Folder;
  std::vector<std::wstring> m_Running;
  std::optional<std::uint64_t> m_FreeBytes = 100 * kGiB;
  Utils::NetworkCheckResult m_Network = 0;
  int m_NetworkChecks = 0;
  // The fake tick count; tests add milliseconds to it to make time pass for the elapsed-time
  // checks.
  std::uint32_t m_Now = 5000;
  std::wstring m_RecordedPath;
  std::vector<std::wstring> m_Records;
  std::vector<std::wstring> m_SetIni;
  std::vector<std::wstring> m_Opened;
  int m_PipelineStarts = 0;
  std::vector<Task> m_Tasks;
};

// The rows follow the order of the checks: with both the product and the uninstaller's copy
// running, the uninstaller refusal wins, yet both share the product-running exit code; 900 MiB and
// unknown space are refused while exactly 1 GiB passes; a network result of 65536 is unusable and
// 65535 is fine.
TEST_F(InstallationRunTest, ChecksRefuseInTheirOrderWithTheirExitCodes) {
  struct Row {
    const char* name;
    std::vector<std::wstring> running;
    std::wstring folder;  // empty: the fixture's
    std::optional<std::uint64_t> freeBytes;
    bool checkNet;
    Utils::NetworkCheckResult network;
    StartRefusal refusal;
    int exitCode;
  } rows[] = {
      {"uninstaller copy and product running", {L"RezuvOvozuzave.exe", L"TovrelRezuvOvozuzave_un_asa.exe"}, L"",
       100 * kGiB, false, 0, StartRefusal::UninstallerRunning, App::kExitProductRunning},
      {"product running", {L"RezuvOvozuzave.exe"}, L"", 100 * kGiB, false, 0, StartRefusal::ProductRunning,
       App::kExitProductRunning},
      {"relative folder", {}, L"Apps\\Tovrel", 100 * kGiB, false, 0, StartRefusal::InvalidFolder,
       App::kExitInvalidFolder},
      {"drive-relative folder", {}, L"C:Apps", 100 * kGiB, false, 0, StartRefusal::InvalidFolder,
       App::kExitInvalidFolder},
      {"folder that cannot be created", {}, L"Q:\\<>", 100 * kGiB, false, 0, StartRefusal::InvalidFolder,
       App::kExitInvalidFolder},
      {"900 MiB free", {}, L"", 900ull * 1048576, false, 0, StartRefusal::LowSpace, App::kExitLowSpace},
      {"free space unknown", {}, L"", std::nullopt, false, 0, StartRefusal::LowSpace, App::kExitLowSpace},
      {"exactly 1 GiB free", {}, L"", kGiB, false, 0, StartRefusal::None, App::kExitOk},
      {"poor network", {}, L"", 100 * kGiB, true, 65536, StartRefusal::NetworkUnusable,
       App::kExitNetworkCheckFailed},
      {"network fine", {}, L"", 100 * kGiB, true, 65535, StartRefusal::None, App::kExitOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Running = row.running;
    m_FreeBytes = row.freeBytes;
    m_Network = row.network;
    // The counter and the global switch are reset for each row, since all rows share the fixture.
    m_PipelineStarts = 0;
    InstallerConfig.IsCheckNet = row.checkNet;
    InstallationRun run(Services());
    InstallationOptions choice;
    choice.InstallFolder = row.folder.empty() ? m_Folder : row.folder;
    StartRefusal refusal = run.Prepare(choice);
    // The network is judged only after the other checks pass and only when the settings ask for
    // it; the row's result is handed in directly, as a caller would after running the check
    // itself.
    if (refusal == StartRefusal::None && run.NetworkCheckWanted()) refusal = run.JudgeNetwork(row.network);
    EXPECT_EQ(refusal, row.refusal);
    EXPECT_EQ(ExitCodeOf(refusal), row.exitCode);
    // A refused run does not start, starts no pipeline and stays free; a passing one starts
    // exactly one pipeline and is busy.
    EXPECT_EQ(run.Start(), refusal == StartRefusal::None);
    EXPECT_EQ(m_PipelineStarts, refusal == StartRefusal::None ? 1 : 0);
    EXPECT_EQ(run.Busy(), refusal == StartRefusal::None);
  }
  // Relative folders are refused before any folder is made, so nothing named "Apps" appears in the
  // working folder.
  EXPECT_FALSE(Utils::IsExistingFolder(L"Apps")) << "a relative folder is never created in the current one";
}

TEST_F(InstallationRunTest, OneRunAtATime) {
  auto run = StartedRun();
  InstallationOptions again;
  again.InstallFolder = m_Folder;
  // While a run is busy, a second Prepare is refused as Busy and the following Start does nothing.
  EXPECT_EQ(run->Prepare(again), StartRefusal::Busy);
  EXPECT_FALSE(run->Start()) << "a repeated decision starts no second pipeline";
  EXPECT_EQ(m_PipelineStarts, 1);

  // The outcome ends the run; the retry starts a new one, which carries on
  // where the first left the bar and sends "下载器启动" no more.
  run->Handle({DL_CODE_START, 1.0, L""});
  // The first package report of 0 climbs from the download's 70 to 74, as in the progress
  // arithmetic.
  EXPECT_EQ(run->Handle({IST_CODE_PROGRESS, 0.0, L""}).Percent, 74);
  // A download failure is the outcome: the run is free again but keeps the options it was prepared
  // with.
  EXPECT_EQ(run->Handle({DL_CODE_FAIL, 7.0, L"LibCurl"}).What, RunStep::Kind::Failed);
  EXPECT_FALSE(run->Busy());
  EXPECT_EQ(run->PreparedOptions().InstallFolder, m_Folder) << "the options the run was started with, for the retry";
  EXPECT_EQ(run->Prepare(run->PreparedOptions()), StartRefusal::None);
  EXPECT_TRUE(run->Start());
  run->Handle({DL_CODE_START, 1.0, L""});
  // The retry carries the bar on from 74 to 79 instead of starting over; "下载器启动" is sent once
  // across both runs, while "开始下载大包" comes with each download start.
  EXPECT_EQ(run->Handle({IST_CODE_PROGRESS, 0.0, L""}).Percent, 79);
  EXPECT_EQ(TaskNames(), (std::vector<std::wstring>{L"下载器启动", L"开始下载大包", L"下载失败原因", L"开始下载大包"}));
  EXPECT_EQ(m_PipelineStarts, 2);

  // A refusal is told while its attempt still counts: a start asked for then
  // is refused as Busy; once told, the run is free again.
  m_FreeBytes = 0;
  InstallationRun refused(Services());
  std::vector<StartRefusal> meanwhile;
  // Called while a refusal is being told; it tries to prepare the same run again and records the
  // answer.
  const auto startAgain = [&](StartRefusal) { meanwhile.push_back(refused.Prepare(again)); };
  // With no free space Prepare refuses, and the attempt made from inside the callback sees Busy.
  EXPECT_EQ(refused.Prepare(again, startAgain), StartRefusal::LowSpace);
  m_FreeBytes = 100 * kGiB;
  ASSERT_EQ(refused.Prepare(again), StartRefusal::None);
  // A network refusal after a passing Prepare behaves the same: both inner attempts were Busy, and
  // afterwards the run is free.
  EXPECT_EQ(refused.JudgeNetwork(65536, startAgain), StartRefusal::NetworkUnusable);
  EXPECT_EQ(meanwhile, (std::vector<StartRefusal>{StartRefusal::Busy, StartRefusal::Busy}));
  EXPECT_FALSE(refused.Busy());
}

// The record never names a product that is not installed: once the old
// version is removed it is forgotten, and the new one is recorded after its
// installation. A removal that was skipped (the uninstaller would not start
// with a standard user's rights) leaves the old version, and its record.
TEST_F(InstallationRunTest, RemovedVersionIsForgottenUntilTheNewOneIsRecorded) {
  // A removal reported with kRemovalSkipped keeps the old record, so only the new folder is
  // written; a removal value of 0 forgets it first. The entry is empty because no report named
  // one.
  struct Row {
    const char* name;
    double removal;
    std::vector<std::wstring> records;
  } rows[] = {
      {"removed", 0.0, {L"forgotten", m_Folder + L"|"}},
      {"removal skipped", InstallValue::kRemovalSkipped, {m_Folder + L"|"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Records.clear();
    auto run = StartedRun();
    // Removal, download and package come in the order the pipeline reports them, and only the
    // package's success writes the record.
    for (const PipelineEventRecord& report :
         {PipelineEventRecord{UNIST_CODE_SUCCESS, row.removal, L""}, PipelineEventRecord{DL_CODE_START, 1.0, L""},
          PipelineEventRecord{DL_CODE_SUCCESS, 0.0, L"LibCurl"}, PipelineEventRecord{IST_CODE_START, 0.0, L""},
          PipelineEventRecord{IST_CODE_SUCCESS, 0.0, L""}}) {
      run->Handle(report);
    }
    EXPECT_EQ(m_Records, row.records);
  }
}

TEST_F(InstallationRunTest, ReportSequencesEndInTheirOutcome) {
  // A reason report carrying this text turns the following download failure into a rejected
  // package, unless a download restart comes between them.
  const std::wstring digest = DownloadText::kDigestMismatch;
  struct Row {
    const char* name;
    std::vector<PipelineEventRecord> reports;
    RunStep::Kind kind;
    RunPhase phase;
    int exitCode;
    std::vector<std::wstring> tasks;
  } rows[] = {
      {"fresh installation",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_PROGRESS, 0.5, L""}, {DL_CODE_SUCCESS, 0.0, L"LibCurl"},
        {IST_CODE_START, 0.0, L""}, {IST_CODE_PROGRESS, 0.0, L""}, {IST_CODE_SUCCESS, 0.0, L""}},
       RunStep::Kind::Succeeded, RunPhase::Package, App::kExitOk,
       {L"下载器启动", L"开始下载大包", L"大包下载完毕", L"安装成功"}},
      {"update path: removal, then the installation",
       {{UNIST_CODE_PROGRESS, 0.5, L""}, {UNIST_CODE_SUCCESS, 0.0, L""}, {DL_CODE_START, 1.0, L""},
        {DL_CODE_SUCCESS, 0.0, L"LibCurl"}, {IST_CODE_START, 0.0, L""}, {IST_CODE_SUCCESS, 1.0, L""}},
       RunStep::Kind::Succeeded, RunPhase::Package, App::kExitOk,
       {L"下载器启动", L"开始下载大包", L"大包下载完毕", L"安装成功"}},
      {"download restarted once by its downloader",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_RETRY, 28.0, L"LibCurl"}, {DL_CODE_START, 1.0, L""},
        {DL_CODE_SUCCESS, 0.0, L"LibCurl"}, {IST_CODE_SUCCESS, 0.0, L""}},
       RunStep::Kind::Succeeded, RunPhase::Package, App::kExitOk,
       {L"下载器启动", L"开始下载大包", L"开始下载大包", L"大包下载完毕", L"安装成功"}},
      {"download failed",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_FAIL, 28.0, L"LibCurl"}},
       RunStep::Kind::Failed, RunPhase::Download, App::kExitDownloadFailed,
       {L"下载器启动", L"开始下载大包", L"下载失败原因"}},
      {"digest differs",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, digest}, {DL_CODE_FAIL, 0.0, L"LibCurl"}},
       RunStep::Kind::Failed, RunPhase::Download, App::kExitPackageRejected,
       {L"下载器启动", L"开始下载大包", L"下载失败原因", L"下载失败原因"}},
      {"digest differed, the restart's is right, then the download fails",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, digest}, {DL_CODE_START, 1.0, L""},
        {DL_CODE_FAIL, 7.0, L"LibCurl"}},
       RunStep::Kind::Failed, RunPhase::Download, App::kExitDownloadFailed,
       {L"下载器启动", L"开始下载大包", L"下载失败原因", L"开始下载大包", L"下载失败原因"}},
      {"package failed",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_SUCCESS, 0.0, L"LibCurl"}, {IST_CODE_START, 0.0, L""},
        {IST_CODE_FAIL, 1000.0, L"disk full"}},
       RunStep::Kind::Failed, RunPhase::Package, App::kExitPackageFailed,
       {L"下载器启动", L"开始下载大包", L"大包下载完毕", L"安装失败原因"}},
      {"package signature refused",
       {{IST_CODE_START, 0.0, L""}, {IST_CODE_FAIL, InstallValue::kPublisherNotPinned, L"安装包签名校验失败：发布者不符"}},
       RunStep::Kind::Failed, RunPhase::Package, App::kExitPackageRejected, {L"安装失败原因"}},
      {"removal failed", {{UNIST_CODE_PROGRESS, 0.0, L""}, {UNIST_CODE_FAIL, 1.0, L"可执行卸载文件不存在"}},
       RunStep::Kind::Failed, RunPhase::Removal, App::kExitRemovalFailed, {}},
      {"uninstaller error", {{UNIST_CODE_ERROR, 0.0, L"安装包卸载失败"}}, RunStep::Kind::Failed, RunPhase::Removal,
       App::kExitRemovalFailed, {}},
  };
  // Tasks and records are cleared for each row, and each row gets a freshly started run.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Tasks.clear();
    m_Records.clear();
    auto run = StartedRun();
    RunStep last;
    for (const PipelineEventRecord& report : row.reports) {
      // Each row must reach its outcome with its last report, so a report after a Failed or
      // Succeeded step stops the row.
      ASSERT_TRUE(last.What != RunStep::Kind::Failed && last.What != RunStep::Kind::Succeeded)
          << "a report after the outcome";
      last = run->Handle(report);
    }
    EXPECT_EQ(last.What, row.kind);
    // Only failures carry the phase they failed in.
    if (row.kind == RunStep::Kind::Failed) {
      EXPECT_EQ(last.Phase, row.phase);
    }
    EXPECT_EQ(ExitCodeOf(last), row.exitCode);
    // In these rows removal failures send no task, and a reason report with the digest text adds
    // its own diagnosis task before the failure's.
    EXPECT_EQ(TaskNames(), row.tasks);
    // The settings' A/B group from the download's start on, the default before.
    const bool downloaded = std::any_of(row.reports.begin(), row.reports.end(),
                                        [](const PipelineEventRecord& report) { return report.Code == DL_CODE_START; });
    // Every task of a row with a download start carries B2, the first one included, so the group
    // applies by the time that report is handled; rows without one carry IN.
    for (const Task& task : m_Tasks) EXPECT_EQ(task.Ab, downloaded ? L"B2" : L"IN");
    // A success writes exactly one record and a failure none; "forgotten" markers are not counted.
    EXPECT_EQ(std::count_if(m_Records.begin(), m_Records.end(),
                            [](const std::wstring& record) { return record != L"forgotten"; }),
              row.kind == RunStep::Kind::Succeeded ? 1 : 0);
    // Whatever the outcome, the run is free afterwards.
    EXPECT_FALSE(run->Busy());
  }
}

TEST_F(InstallationRunTest, ReportsFillTheRecordAndTheDiagnoses) {
  auto run = StartedRun();
  const std::vector<PipelineEventRecord> reports = {
      {DL_CODE_START, 1.0, L""},
      {IST_CODE_START, 0.0, L""},
      {IST_INFO_INST_PATH, 0.0, L"D:\\Reported"},
      {IST_INFO_UNINST_EP, 0.0, L"D:\\Reported\\u.ep"},
  };
  // The folder and entry reported by the package replace the chosen folder in the record written
  // at success.
  for (const PipelineEventRecord& report : reports) run->Handle(report);
  const RunStep progress = run->Handle({DL_CODE_PROGRESS, 0.5, L""});
  EXPECT_EQ(progress.What, RunStep::Kind::Progress);
  // Half of the download times the 0.7 share: 0.5 × 0.7 = 0.35, shown as 35.
  EXPECT_EQ(progress.Percent, 35);
  EXPECT_FALSE(run->LongDownload());
  // The download started at tick 5000; at 0 s it is not long, 61 s later it is.
  m_Now += 61000;
  EXPECT_TRUE(run->LongDownload());
  m_Now += 1000;
  // One more second makes 62 s from the download's start to its end, the elapsed time the
  // completion task carries.
  run->Handle({DL_CODE_SUCCESS, 0.0, L"LibCurl"});
  EXPECT_EQ(m_Tasks.back().Elapsed, 62.0f);
  // An info message is passed on to the owner as the step's text.
  EXPECT_EQ(run->Handle({IST_INFO_MESSAGE, 0.0, L"请重启电脑"}).Text, L"请重启电脑");
  EXPECT_EQ(run->Handle({IST_CODE_SUCCESS, 0.0, L""}).What, RunStep::Kind::Succeeded);
  EXPECT_EQ(m_Records, (std::vector<std::wstring>{L"D:\\Reported|D:\\Reported\\u.ep"}));
  // set.ini is written for the chosen folder and again for the folder the package reported.
  EXPECT_EQ(m_SetIni, (std::vector<std::wstring>{m_Folder, L"D:\\Reported"}));

  // A download failure's diagnosis: code, text, free space, write test, network.
  m_Tasks.clear();
  // The network check's result goes into field 5 of the failure diagnosis.
  m_Network = 7;
  auto failing = StartedRun();
  failing->Handle({DL_CODE_FAIL, 28.0, L"LibCurl"});
  ASSERT_EQ(m_Tasks.size(), 1u);
  // rfind at position 0 tests for a prefix; the 100 GiB of free space prints as 100.00G.
  EXPECT_EQ(m_Tasks[0].Reason.rfind(L"1.code=28；2.msg=LibCurl；3.缓存磁盘容量=100.00G；4.缓存读写权限=可读；"
                                    L"5.服务器连接状态code=7", 0),
            0u);
}

TEST_F(InstallationRunTest, ProductStartsOnceAsThePackageAsked) {
  const std::wstring exe = m_Scratch.File("RezuvOvozuzave.exe");
  ASSERT_TRUE(Utils::CreateDirectories(m_Folder));
  HANDLE file = ::CreateFileW(exe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::CloseHandle(file);
  // Style 1 starts the product at once and style 2 leaves it to the user; a start URL is opened
  // only from six characters on, the product page when none is reported; a false answer from the
  // caller still opens the page but not the product.
  struct Row {
    const char* name;
    double style;
    std::optional<std::wstring> startUrl;  // none: the product page
    bool productWanted;                      // what the caller's last word says
    bool launchesNow;
    std::vector<std::wstring> opened;
  } rows[] = {
      {"automatic, the product page", 1, std::nullopt, true, true,
       {L"https://www.volensoft.com/converter", exe}},
      {"the user's choice, a URL of six characters", 2, L"http:/", true, false, {L"http:/", exe}},
      {"a URL of five characters opens nothing", 2, L"about", true, false, {exe}},
      {"called off before the product", 1, std::nullopt, false, true, {L"https://www.volensoft.com/converter"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_Opened.clear();
    auto run = StartedRun();
    // The package reports the executable, the startup style and possibly a start URL before its
    // success.
    run->Handle({IST_INFO_EXE_PATH, 0.0, exe});
    run->Handle({IST_INFO_STARTUP_STYLE, row.style, L""});
    if (row.startUrl) run->Handle({IST_INFO_START_URL, 0.0, *row.startUrl});
    run->Handle({IST_CODE_SUCCESS, 0.0, L""});
    // LaunchesNow follows the startup style: true for style 1, false for style 2.
    EXPECT_EQ(run->LaunchesNow(), row.launchesNow);
    run->LaunchProduct([&] { return row.productWanted; });
    // A second call, without the caller's answer, opens nothing more, so the page and the product
    // are each opened at most once per run.
    run->LaunchProduct();
    EXPECT_EQ(m_Opened, row.opened) << "once, however often it is asked";
  }
}

// The one way reports reach the run's owner: from a worker through the
// listener into the queue, out again on the owner's thread in order, each
// once. Without a signal the owner waits (silent mode); with one it takes the
// record the signal named (the window's message) and nothing else.
TEST_F(InstallationRunTest, ReportsReachTheOwnerInOrderAndOnce) {
  {
    InstallationRun run(Services());
    // The listener is copied into the worker, which posts 50 reports, odd ones with a text and
    // even ones with a null text.
    std::thread worker([listener = run.Listener()] {
      for (int i = 0; i < 50; ++i) listener(DL_CODE_PROGRESS, i, i % 2 ? L"odd" : nullptr);
    });
    std::vector<double> values;
    std::vector<std::wstring> texts;
    for (int i = 0; i < 50; ++i) {
      // With no announcing callback the owner blocks in WaitNext until each report arrives, and
      // gets them in the order posted.
      const std::unique_ptr<PipelineEventRecord> record = run.Reports().WaitNext();
      values.push_back(record->Value);
      texts.push_back(record->Text);
    }
    worker.join();
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(values[static_cast<size_t>(i)], i);
      // A null text arrives as an empty string.
      EXPECT_EQ(texts[static_cast<size_t>(i)], i % 2 ? L"odd" : L"");
    }
  }

  std::vector<const PipelineEventRecord*> announced;
  bool ownerThere = true;
  // The callback is given each queued record's address and answers whether an owner takes notice;
  // the record stays queued until taken.
  InstallationRun run(Services(), [&](const PipelineEventRecord* record) {
    announced.push_back(record);
    return ownerThere;
  });
  run.Listener()(IST_CODE_PROGRESS, 0.25, L"first");
  run.Listener()(IST_CODE_PROGRESS, 0.5, L"second");
  ASSERT_EQ(announced.size(), 2u);
  const PipelineEventRecord foreign{IST_CODE_FAIL, 0.0, L"foreign"};
  // Take finds a record by its address, so a record with equal contents that the queue does not
  // hold yields nothing.
  EXPECT_EQ(run.Reports().Take(&foreign), nullptr) << "a record the queue does not hold";
  // Records can be taken out of order, the second one before the first.
  const std::unique_ptr<PipelineEventRecord> second = run.Reports().Take(announced[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text, L"second");
  EXPECT_EQ(run.Reports().Take(announced[1]), nullptr) << "taken once";
  ownerThere = false;
  run.Listener()(IST_CODE_PROGRESS, 0.75, L"nobody takes it");
  // When the callback answers that no owner is there, the record is dropped, even though it was
  // announced.
  EXPECT_EQ(run.Reports().Take(announced[2]), nullptr) << "dropped when it cannot be announced";
  // The first record, never taken, is still queued, so WaitNext returns it without waiting.
  EXPECT_EQ(run.Reports().WaitNext()->Text, L"first");
}

}  // namespace
