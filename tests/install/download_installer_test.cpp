// The whole pipeline: the fake uninstaller, a real download of the fake
// package from the loopback download server, and the package run for real.
#include "install/download_installer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "download/download_codes.h"
#include "download_test_support.h"
#include "fake_setup_support.h"
#include "install/install_codes.h"
#include "install/installation_record.h"
#include "report_recorder.h"
#include "log_capture.h"
#include "signed_fakes.h"
#include "test_paths.h"
#include "install/working_folder.h"

namespace {

using testing_support::ScratchDir;

// Codes after which the tests stop waiting: an installation's success or failure, a failed
// download, or a failed or erroring removal. DL_CODE_RETRY is not one of them, so a retried
// download is waited through to its second attempt's end.
const std::vector<int32_t> kEndCodes = {IST_CODE_SUCCESS, IST_CODE_FAIL, DL_CODE_FAIL, UNIST_CODE_FAIL,
                                        UNIST_CODE_ERROR};

// The codes in order, without the download's progress (how many arrive
// depends on timing).
std::vector<int32_t> Sequence(const std::vector<Report>& reports) {
  std::vector<int32_t> codes;
  for (const auto& report : reports) {
    // Only DL_CODE_PROGRESS is dropped; installation and removal progress stay in the sequence, so
    // their counts are part of what the tests compare.
    if (report.code != DL_CODE_PROGRESS) codes.push_back(report.code);
  }
  return codes;
}

std::string Utf8(const std::wstring& text) {
  // With a length of -1 the first call counts the terminating null too, so L"ab" gives a size of 3
  // and the buffer holds 'a', 'b' and a null.
  std::string bytes(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], static_cast<int>(bytes.size()), nullptr, nullptr);
  // Drops that counted null, leaving "ab"; an empty input gives size 1 and ends as an empty
  // string.
  bytes.pop_back();
  return bytes;
}

// Each test gets its own scratch folders, a loopback server serving a padded copy of the fake
// program, and a redirected working-folder location that TearDown resets.
class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The served package is the fake itself, at least the size the
    // downloaders expect of a real package.
    const std::wstring served = m_ServerFiles.File("setup.exe");
    // The fake takes the package role from its "/S /D=" command line, so serving it is enough to
    // run a scripted package.
    ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), served.c_str(), FALSE));
    std::ofstream padding(served.c_str(), std::ios::binary | std::ios::app);
    // Opened in append mode, so the put position is set to the end and tellp gives the copied
    // file's size.
    padding.seekp(0, std::ios::end);
    const auto size = static_cast<size_t>(padding.tellp());
    // Pads with zero bytes up to 1536 * 1024 = 1572864 bytes; a 400000-byte copy gets 1172864
    // bytes added, and a larger copy is left as it is.
    if (size < 1536 * 1024) padding << std::string(1536 * 1024 - size, '\0');
    padding.close();
    // Left without its closing brace so a test can add fields before closing it, as the retry test
    // does with a wrong "digest".
    m_ServedJson = R"({"file": ")" + m_ServerFiles.UnixPath() + R"(/setup.exe")";
    m_Server.Configure(m_ServedJson + "}");
    // The location has a space in its name, so the working folder's path tests how the pipeline
    // quotes command lines.
    const std::wstring location = m_WorkLocation.File("work dir");
    ASSERT_TRUE(CreateDirectoryW(location.c_str(), nullptr));
    // A file named by the path's first word plus ".exe": an unquoted command line under "work dir"
    // would be resolved to this file, which is not a program.
    std::ofstream(m_WorkLocation.File("work.exe").c_str()) << "not a program";
    // Set before any pipeline is made, so every run's working folder is created under this test's
    // location.
    CWorkingFolder::SetLocationForTesting(location);
  }
  // An empty location restores the default for later tests.
  void TearDown() override { CWorkingFolder::SetLocationForTesting(L""); }
  // Not created by SetUp; a test that plants files there creates it first.
  std::wstring Folder() const { return m_Folder.File("Inst Dir"); }
  // The runs' working folder, in a folder of this test (with a space).
  std::wstring WorkingFolder() const { return m_WorkLocation.File("work dir") + L"\\TovrelRezuvOvozuzave.Setup"; }
  // The name the downloaded package gets in the working folder; the tests expect it gone after
  // every run.
  std::wstring PackageFile() const { return WorkingFolder() + L"\\__Package_Tovrel Rezuv Ovozuzave.exe"; }
  // As the main window does it: the recorded folder is the uninstaller's own
  // unless a test says otherwise.
  std::unique_ptr<CDownloadInstaller> MakePipeline(const std::wstring& previousUninstaller) {
    const size_t slash = previousUninstaller.find_last_of(L'\\');
    return MakePipeline(previousUninstaller,
                        slash == std::wstring::npos ? std::wstring() : previousUninstaller.substr(0, slash));
  }
  std::unique_ptr<CDownloadInstaller> MakePipeline(const std::wstring& previousUninstaller,
                                                   const std::wstring& recordedFolder) {
    // The pipeline reports every code through the recorder's callback, which is what the tests
    // read back.
    auto pipeline = std::make_unique<CDownloadInstaller>(m_Recorder.Callback());
    InstallationOptions options;
    options.InstallFolder = Folder();
    options.DesktopShortcut = false;
    options.QuickLaunchShortcut = false;
    // Runs as an elevated administrator, the case in which removal rights and planted libraries
    // matter.
    options.AdminAccount = true;
    options.Elevated = true;
    // Package URL, recorded folder, previous uninstaller and options, in that order; an empty
    // uninstaller means no removal.
    pipeline->SetParams(m_Server.PackageUrl(), recordedFolder, previousUninstaller, options);
    return pipeline;
  }
  // One whole run over the installation whose uninstaller is `entry`: true
  // when it removed the old version, then downloaded and installed.
  bool RunRemovalAndInstallation(const std::wstring& entry) {
    {
      // Scoped so the pipeline is destroyed, and its run cleaned up, before the reports are
      // compared.
      auto pipeline = MakePipeline(entry);
      pipeline->Start();
      if (!m_Recorder.WaitFor(kEndCodes)) return false;
    }
    // With scripts that write no Progress line, the removal and the installation each still bring
    // one progress report.
    const std::vector<int32_t> expected = {UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS, DL_CODE_START, DL_CODE_SUCCESS,
                                           IST_CODE_START,      IST_CODE_PROGRESS,  IST_CODE_SUCCESS};
    // EXPECT_EQ prints the difference; the returned result lets the caller stop with ASSERT_TRUE.
    EXPECT_EQ(Sequence(m_Recorder.Reports()), expected);
    return Sequence(m_Recorder.Reports()) == expected;
  }
  // A previous installation with its uninstaller (the fake) as "uninst.ep".
  std::wstring PreviousUninstaller() {
    CreateDirectoryW(m_OldFolder.File("Old App").c_str(), nullptr);
    const std::wstring entry = m_OldFolder.File("Old App") + L"\\uninst.ep";
    // The fake acts as the uninstaller when the pipeline runs it with "_?=<folder>" at the end of
    // its command line.
    EXPECT_TRUE(CopyFileW(FakeSetupPath().c_str(), entry.c_str(), FALSE));
    return entry;
  }

  ScratchDir m_Folder;
  ScratchDir m_OldFolder;
  ScratchDir m_WorkLocation;
  ScratchDir m_ServerFiles;
  // Serves the package URL that every pipeline downloads from; Configure replaces what it serves.
  DownloadServer m_Server;
  std::string m_ServedJson;
  ReportRecorder m_Recorder;
};

TEST_F(PipelineTest, Pipeline_DownloadsAndRunsThePackageThenDeletesIt) {
  // Created by the package's "file" directive in the folder after "/D=", so its presence shows
  // which folder the package was told.
  const std::wstring installed = Folder() + L"\\installed.txt";
  // The sleep keeps the package running after it reports success, so the pipeline must wait for
  // its exit before deleting it.
  FakeScript package(m_ServerFiles, kPackageScriptVariable,
                     "line Progress=0.5\nfile installed.txt\nline State=Success\nsleep 300\n");
  // Records log lines only while this object lives, which covers the whole run and the checks
  // below.
  LogCapture log;
  // Each message once, under Start's tag or a callback's tag that begins with it.
  const std::pair<const char*, const char*> logged[] = {
      {"CDownloadInstaller::Start", "DL_TYPE="},
      {"CDownloadInstaller::Start::DownloadCallBack", "DL_CODE_START\r\n"},
      {"CDownloadInstaller::Start::DownloadCallBack", "DOWNLOAD_SUCCESS\r\n"},
      {"CDownloadInstaller::Start::DownloadCallBack", "DL_CODE_SUCCESS\r\n"},
      {"CDownloadInstaller::Start::InstallCallBack", "IST_CODE_START\r\n"},
      {"CDownloadInstaller::Start::InstallCallBack", "INSTALL_SUCCESS\r\n"}};
  // An uninstaller path that names no file: no removal.
  auto pipeline = MakePipeline(m_OldFolder.File("missing\\uninst.ep"));
  // The package path is fixed by the working folder before Start downloads anything.
  EXPECT_EQ(pipeline->GetPackagePath(), PackageFile());
  pipeline->Start();
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  // Destroying the pipeline ends its run, so the package deletion is checked afterwards.
  pipeline.reset();

  const auto reports = m_Recorder.Reports();
  // Two installation progress reports: one from the script's "Progress=0.5" line and one that
  // comes without a Progress line, as in the scripts below.
  EXPECT_EQ(Sequence(reports), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START,
                                                     IST_CODE_PROGRESS, IST_CODE_PROGRESS, IST_CODE_SUCCESS}));
  EXPECT_EQ(reports.back(), (Report{IST_CODE_SUCCESS, 0.0, L""}));
  EXPECT_TRUE(FileExists(installed)) << "the downloaded package ran with /D= the folder";
  EXPECT_FALSE(FileExists(PackageFile())) << "the package is deleted after the installation";
  for (const auto& entry : logged) {
    // The closing ")<" keeps Start's own tag from matching the callbacks' longer tags that begin
    // with it.
    const std::wstring tagged = L"(" + DownloadServer::Widen(entry.first) + L")<";
    const std::wstring message = L">: " + DownloadServer::Widen(entry.second);
    const auto lines = log.Captured();
    // Exactly one matching line each: a message logged twice, or under the wrong tag, fails here.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::wstring& line) {
                              return line.find(tagged) != std::wstring::npos &&
                                     line.find(message) != std::wstring::npos;
                            }),
              1)
        << entry.first << " " << entry.second;
  }
}

// The package used to run from the installation folder, which the user's
// programs may be able to write: a library planted there was loaded by the
// elevated package. It runs from the working folder now, told the
// installation folder on its command line as before.
TEST_F(PipelineTest, Pipeline_PackageRunsInTheWorkingFolderNotBesideTheInstallation) {
  // The installation folder is created here because the library is planted in it before any run.
  ASSERT_TRUE(CreateDirectoryW(Folder().c_str(), nullptr));
  const std::wstring planted = Folder() + L"\\tovrel_planted.dll";
  ASSERT_TRUE(CopyFileW(PlantedDllPath().c_str(), planted.c_str(), FALSE));
  const std::wstring record = m_ServerFiles.File("package-command-line.txt");
  // "load" takes the library by its bare name, so the program's own folder is searched first.
  FakeScript package(m_ServerFiles, kPackageScriptVariable,
                     "record " + Utf8(record) + "\nload tovrel_planted.dll\nline State=Success\n");

  // The fixture shows the fault: the same program in the installation folder
  // loads the planted library.
  const std::wstring besideIt = Folder() + L"\\package.exe";
  ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), besideIt.c_str(), FALSE));
  // Runs the fake by hand from the installation folder with the package's switches, the way a
  // package beside the installation would run.
  std::wstring commandLine = L"\"" + besideIt + L"\" /S /D=" + Folder();
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The test takes a ".loaded" file beside the library as the sign that it was loaded.
  ASSERT_TRUE(FileExists(planted + L".loaded"));
  DeleteFileW((planted + L".loaded").c_str());
  DeleteFileW(besideIt.c_str());
  // "record" appends, so the hand run's line is removed to leave only the pipeline's.
  DeleteFileW(record.c_str());

  // An empty uninstaller path gives an empty recorded folder and no removal.
  auto pipeline = MakePipeline(L"");
  pipeline->Start();
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  pipeline.reset();
  EXPECT_EQ(m_Recorder.Reports().back(), (Report{IST_CODE_SUCCESS, 0.0, L""}));
  EXPECT_FALSE(FileExists(planted + L".loaded")) << "the planted library was not loaded";
  const std::string ran = ReadFileBytes(record);
  // rfind at position 0 tests for a prefix: the command line must begin with the quoted
  // working-folder package.
  EXPECT_EQ(ran.rfind("\"" + Utf8(PackageFile()) + "\" /S ", 0), 0u) << ran;
  // The "\n" added by "record" shows that "/D=" and the folder end the command line.
  EXPECT_NE(ran.find(" /D=" + Utf8(Folder()) + "\n"), std::string::npos) << ran;
  EXPECT_FALSE(FileExists(WorkingFolder())) << "the working folder went with the run";
}

TEST_F(PipelineTest, Pipeline_RemovalComesFirstAndItsFailureStopsTheRun) {
  const std::wstring record = m_ServerFiles.File("uninstaller-command-line.txt");
  const std::wstring entry = PreviousUninstaller();
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  {
    // Scoped so the second run below gets a different uninstaller script.
    FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable,
                           "record " + Utf8(record) + "\nline Progress=0.5\nline State=Success\nsleep 300\n");
    auto pipeline = MakePipeline(entry);
    pipeline->Start();
    ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  }
  // Two removal progress reports: the script's "Progress=0.5" line and the one that comes without
  // a script line.
  EXPECT_EQ(Sequence(m_Recorder.Reports()),
            (std::vector<int32_t>{UNIST_CODE_PROGRESS, UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS, DL_CODE_START,
                                  DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS, IST_CODE_SUCCESS}));
  const std::string commandLine = ReadFileBytes(record);
  // The uninstaller that runs is a copy named "TovrelRezuvOvozuzave_un_asa.exe", not "uninst.ep"
  // itself.
  EXPECT_NE(commandLine.find("\\TovrelRezuvOvozuzave_un_asa.exe\" /S "), std::string::npos) << commandLine;
  // "_?=" names the old installation folder and ends the command line.
  EXPECT_NE(commandLine.find(" _?=" + Utf8(m_OldFolder.File("Old App")) + "\n"), std::string::npos) << commandLine;

  // Drops the first run's reports so the failed run's reports can be compared whole.
  m_Recorder.Clear();
  const size_t downloads = m_Server.FileGets(m_Server.Configure(m_ServedJson + "}")["final_path"].asString()).size();
  {
    FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable, "line State=Fail\n");
    auto pipeline = MakePipeline(entry);
    pipeline->Start();
    ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  }
  // A failed removal gives exactly these two reports: no download or installation code follows.
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{{UNIST_CODE_PROGRESS, 0.0, L""},
                                                       {UNIST_CODE_ERROR, 0.0, InstallText::kUninstallFailed}}));
  EXPECT_EQ(downloads, 0u) << "nothing was downloaded after the failed removal";
}

TEST_F(PipelineTest, Pipeline_RunsTheUninstallerCopyFromTheWorkingFolder) {
  const std::wstring record = m_ServerFiles.File("uninstaller-ran.txt");
  const std::wstring entry = PreviousUninstaller();
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable, "record " + Utf8(record) + "\n");
  ASSERT_TRUE(RunRemovalAndInstallation(entry));
  // Quoted: the working folder's path has a space, and "work.exe" waits at
  // its first word for an unquoted command line.
  const std::string commandLine = ReadFileBytes(record);
  // The copy of the uninstaller must be quoted, and under the working folder rather than the old
  // installation.
  const std::string quotedCopy = "\"" + Utf8(WorkingFolder()) + "\\TovrelRezuvOvozuzave_un_asa.exe\" /S ";
  EXPECT_EQ(commandLine.rfind(quotedCopy, 0), 0u) << commandLine;
  EXPECT_FALSE(FileExists(WorkingFolder())) << "the working folder went with the run";
}

// The recorded folder is one a standard user can write (under Wine every
// folder is: Wine reports its user as the owner of all files): its
// uninstaller runs with a standard user's rights, from that folder, and is
// told it is not elevated. A planted signed uninstaller and junctions beside
// it then reach nothing the user could not reach anyway.
TEST_F(PipelineTest, Pipeline_UninstallerInAFolderAUserCanWriteRunsWithAStandardUsersRights) {
  const std::wstring record = m_ServerFiles.File("uninstaller-ran.txt");
  const std::wstring probe = m_ServerFiles.File("uninstaller-probe.txt");
  const std::wstring entry = PreviousUninstaller();
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable,
                         "record " + Utf8(record) + "\nprobe " + Utf8(probe) + "\n");
  LogCapture log;
  ASSERT_TRUE(RunRemovalAndInstallation(entry));
  // Each message is logged once: once for the folder check and once for the choice of rights.
  EXPECT_EQ(LogCapture::Count(L"a standard user may write it"), 1u);
  EXPECT_EQ(LogCapture::Count(L"its uninstaller runs with a standard user's rights"), 1u);
  // The uninstaller is told it is not elevated.
  EXPECT_NE(ReadFileBytes(record).find(" -authorizationact=false "), std::string::npos) << ReadFileBytes(record);
  const std::string probed = ReadFileBytes(probe);
  // The probe saw a process outside the Administrators group, started in the old installation
  // folder.
  EXPECT_NE(probed.find("rights=standard\n"), std::string::npos) << probed;
  EXPECT_NE(probed.find("cwd=" + Utf8(m_OldFolder.File("Old App")) + "\n"), std::string::npos) << probed;
}

// The installation record is the user's to write: an uninstaller it names
// that is not a file of the recorded installation folder is neither copied
// nor run, and the run goes on as a fresh installation.
TEST_F(PipelineTest, Pipeline_UninstallerOutsideTheRecordedFolderIsNotRun) {
  const std::wstring record = m_ServerFiles.File("uninstaller-ran.txt");
  const std::wstring entry = PreviousUninstaller();  // in "<old>\Old App"
  const std::wstring oldApp = m_OldFolder.File("Old App");
  CreateDirectoryW(m_OldFolder.File("Old App\\sub").c_str(), nullptr);
  const std::wstring linked = oldApp + L"\\linked.ep";
  // A second name for "uninst.ep" inside the recorded folder; both names lead to one file on disk.
  ASSERT_TRUE(CreateHardLinkW(linked.c_str(), entry.c_str(), nullptr));
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable, "record " + Utf8(record) + "\n");
  struct Row {
    const char* name;
    std::wstring uninstaller;
    std::wstring recorded;
  };
  const Row rows[] = {
      {"another folder is recorded", entry, Folder()},
      {"no folder is recorded", entry, L""},
      {"out of the folder through ..", oldApp + L"\\sub\\..\\..\\Old App\\uninst.ep", oldApp + L"\\sub"},
      {"a second name of another file", linked, oldApp},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts with no reports, so its sequence is compared alone.
    m_Recorder.Clear();
    {
      auto pipeline = MakePipeline(row.uninstaller, row.recorded);
      pipeline->Start();
      ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
    }
    // No removal code at all: each row runs as a fresh installation.
    EXPECT_EQ(Sequence(m_Recorder.Reports()), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START,
                                                                     IST_CODE_PROGRESS, IST_CODE_SUCCESS}));
    EXPECT_FALSE(FileExists(record)) << "the uninstaller never ran";
  }
}

TEST_F(PipelineTest, Pipeline_DownloadsOncePerRemoval) {
  const std::wstring entry = PreviousUninstaller();
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable,
                         "line State=Success\nsleep 100\nline State=Success\nsleep 300\n");
  auto pipeline = MakePipeline(entry);
  pipeline->Start();
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  pipeline.reset();
  const auto codes = Sequence(m_Recorder.Reports());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), UNIST_CODE_SUCCESS), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DL_CODE_START), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), IST_CODE_START), 1);
}

TEST_F(PipelineTest, Pipeline_RecordedFolderWithIsOverrideFalseIsInstalledOver) {
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n", "package.script");
  FakeScript uninstaller(m_ServerFiles, kUninstallerScriptVariable, "line State=Success\n");
  CreateDirectoryW(Folder().c_str(), nullptr);
  const std::wstring entry = Folder() + L"\\uninst.ep";
  ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), entry.c_str(), FALSE));
  // The two spellings differ only in case, so the loop checks how IsOverride is matched.
  for (const wchar_t* isOverride : {L"false", L"False"}) {
    // Each pass overwrites the same key in the installation folder's "set.ini".
    WritePrivateProfileStringW(L"Uninstall", L"IsOverride", isOverride, (Folder() + L"\\set.ini").c_str());
    m_Recorder.Clear();
    // What the main window passes: no uninstaller when the removal is skipped.
    auto pipeline = MakePipeline(SkipsRemoval(Folder(), Folder()) ? L"" : entry);
    pipeline->Start();
    ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
    pipeline.reset();
    const auto codes = Sequence(m_Recorder.Reports());
    ASSERT_FALSE(codes.empty());
    // "false" skips the removal, so the run begins with DL_CODE_START; "False" does not, so it
    // begins with the removal's UNIST_CODE_PROGRESS.
    EXPECT_EQ(codes.front(), std::wstring(isOverride) == L"false" ? int32_t{DL_CODE_START} : int32_t{UNIST_CODE_PROGRESS})
        << "IsOverride=" << Utf8(isOverride);
    EXPECT_EQ(codes.back(), IST_CODE_SUCCESS);
  }
}

TEST_F(PipelineTest, Pipeline_RetriesEachAttemptsDownloadOnceAndDeletesAFailedOne) {
  // A digest that the download cannot match makes every attempt fail its check.
  m_Server.Configure(m_ServedJson + R"(, "digest": "wrong"})");
  // One attempt, then one retry and a failure; the same pipeline started again repeats all six
  // codes.
  const std::vector<int32_t> attempt = {DL_CODE_START, DL_CODE_REASON, DL_CODE_RETRY, DL_CODE_START, DL_CODE_REASON,
                                        DL_CODE_FAIL};
  auto pipeline = MakePipeline(L"");
  pipeline->Start();
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  EXPECT_EQ(Sequence(m_Recorder.Reports()), attempt);

  m_Recorder.Clear();
  // The same pipeline is started again, with no new pipeline in between.
  pipeline->Start();
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  pipeline.reset();
  EXPECT_EQ(Sequence(m_Recorder.Reports()), attempt) << "a new installation attempt has its own restart";
  // The failed download leaves no package file behind.
  EXPECT_FALSE(FileExists(PackageFile()));
}

TEST_F(PipelineTest, Pipeline_StartsAgainAfterAFailedInstallationWithANewDownload) {
  const std::string finalPath = m_Server.Configure(m_ServedJson + "}")["final_path"].asString();
  auto pipeline = MakePipeline(L"");
  {
    // Scoped so the second Start runs the succeeding script below; the sleep keeps the failing
    // package alive after its error line.
    FakeScript package(m_ServerFiles, kPackageScriptVariable, "line Error=boom\nsleep 200\n");
    pipeline->Start();
    ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes));
  }
  // A script error ends with IST_CODE_FAIL, the value 1000.0 and the script's error text.
  EXPECT_EQ(m_Recorder.Reports().back(), (Report{IST_CODE_FAIL, 1000.0, L"boom"}));

  FakeScript package(m_ServerFiles, kPackageScriptVariable, "line State=Success\n");
  pipeline->Start();
  // The recorder is not cleared, so its reports already hold the first run's end code when this
  // wait begins.
  ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes, 2));
  pipeline.reset();
  EXPECT_EQ(Sequence(m_Recorder.Reports()),
            (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS, IST_CODE_FAIL,
                                  DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS,
                                  IST_CODE_SUCCESS}));
  EXPECT_EQ(m_Recorder.Reports().back(), (Report{IST_CODE_SUCCESS, 0.0, L""}));
  // The second Start fetched the package again rather than reusing the first download.
  EXPECT_EQ(m_Server.FileGets(finalPath).size(), 2u) << "the package was downloaded again";
  EXPECT_FALSE(FileExists(PackageFile()));
}

TEST_F(PipelineTest, Pipeline_WithPinsInstallsThePinnedPackageAndRefusesAnother) {
  // The pins hold for this test's scope and name the test publisher as the only one accepted.
  const signed_fakes::ScopedPins pins({signed_fakes::TestPublisher()});
  const std::wstring ran = m_ServerFiles.File("package-ran.txt");
  FakeScript package(m_ServerFiles, kPackageScriptVariable, "record " + Utf8(ran) + "\nline State=Success\n");
  struct Row {
    const char* name;
    const char* served;
    Report last;
  };
  const Row rows[] = {
      {"pinned publisher", "fake_setup_pinned.exe", {IST_CODE_SUCCESS, 0.0, L""}},
      {"other publisher", "fake_setup_other.exe", {IST_CODE_FAIL, 6.0, L"安装包签名校验失败：发布者不符"}},
  };
  for (const auto& row : rows) {
    DeleteFileW(ran.c_str());
    m_Recorder.Clear();
    // Serves the signed fake directly, with no digest.
    m_Server.Configure(R"({"file": ")" + signed_fakes::UnixPath(row.served) + R"("})");
    auto pipeline = MakePipeline(L"");
    pipeline->Start();
    ASSERT_TRUE(m_Recorder.WaitFor(kEndCodes)) << row.name;
    pipeline.reset();
    const auto reports = m_Recorder.Reports();
    const bool installed = row.last.code == IST_CODE_SUCCESS;
    const std::vector<int32_t> expected =
        installed ? std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS,
                                         IST_CODE_SUCCESS}
                  : std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_FAIL};
    EXPECT_EQ(Sequence(reports), expected) << row.name;
    EXPECT_EQ(reports.back(), row.last) << row.name;
    // The package's "record" line is its first directive, so no file means it never started.
    EXPECT_EQ(FileExists(ran), installed) << row.name << ": the refused package never started";
    EXPECT_FALSE(FileExists(PackageFile())) << row.name << ": the package is deleted either way";
  }
}

}  // namespace
