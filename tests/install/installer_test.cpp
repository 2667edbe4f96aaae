// CInstaller running the scripted fake package for real.
#include "install/installer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_setup_support.h"
#include "base/text_convert.h"
#include "install/child_environment.h"
#include "install/command_lines.h"
#include "install/install_codes.h"
#include "report_recorder.h"
#include "settings/installer_config.h"
#include "signed_fakes.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

// kStart opens every run; kLaunched, a progress report of 0.0, comes next only once the package
// has passed the signature check, since refused packages in the pins test report kStart alone,
// while a package that then fails to start still gets it.
const Report kStart{IST_CODE_START, 0.0, L""};
const Report kLaunched{IST_CODE_PROGRESS, 0.0, L""};

// Each test gets its own ScratchDir, which holds the script files, the install folder and whatever
// the package records.
class InstallerTest : public ::testing::Test {
 protected:
  // The path is quoted, and the composed command line in the command-line test starts with exactly
  // this quoted form.
  std::wstring PackageCommand() const { return L"\"" + FakeSetupPath() + L"\""; }
  // The folder name holds a space, so the command-line test shows -instdir quoted and /D= left
  // unquoted.
  std::wstring Folder() const { return m_Folder.File("Inst Dir"); }
  // Shared options for runs whose command line is not checked; DesktopShortcut keeps its default
  // here.
  InstallationOptions Options() const {
    InstallationOptions options;
    options.InstallFolder = Folder();
    options.QuickLaunchShortcut = false;
    options.AdminAccount = true;
    return options;
  }

  // One run to its end; the runner is gone (its thread joined) on return,
  // so nothing can arrive after the reports returned.
  std::vector<Report> RunPackage(const std::string& script) {
    // The script stays in place, under kPackageScriptVariable, until this function returns, so it
    // covers the whole run.
    FakeScript fake(m_Folder, kPackageScriptVariable, script);
    ReportRecorder recorder;
    {
      // WaitFor waits for the first of the two terminal codes; if it times out the expectation
      // fails, but leaving the scope still ends the runner.
      CInstaller installer(recorder.Callback(), PackageCommand(), Options());
      installer.Start();
      EXPECT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL})) << "the run did not end";
    }
    return recorder.Reports();
  }

  ScratchDir m_Folder;
};

// Every row is a complete run of the package with its own script and recorder, compared report by
// report.
TEST_F(InstallerTest, Installer_ReportsWhatTheRealPackageWrites) {
  // The text reported for State=Fail, here and in the parser tests.
  const std::wstring failed = InstallText::kPackageFailed;
  // Three kilobytes of progress lines ahead of the verdict, all written
  // just before the package exits.
  std::string burst;
  // The backslash-n stays literal in C++ and the script's out command writes it as a line feed:
  // 250 lines of 13 bytes, 3250 bytes in one write.
  for (int i = 0; i < 250; ++i) burst += "Progress=0.1\\n";
  struct Row {
    const char* name;
    std::string script;
    std::vector<Report> reports;
  };
  // A verdict wins over the exit code, in both directions (success with exit 5, failure with exit
  // 0); without one, exit 0 succeeds with value 1.0, and any other code fails with value 7.0 and
  // the code in the text, 3 in decimal and the crash code in hex. Nothing after a success verdict
  // is reported, so Progress=0.9 is lost. Lines written one byte at a time, or split by a pause,
  // are joined before parsing.
  const Row rows[] = {
      {"progress then success", "line Progress=0.5\nline State=Success\nsleep 200\nline Progress=0.9\n",
       {kStart, kLaunched, {IST_CODE_PROGRESS, 0.5, L""}, {IST_CODE_SUCCESS, 0.0, L""}}},
      {"no output, exit code 0", "exit 0\n", {kStart, kLaunched, {IST_CODE_SUCCESS, 1.0, L""}}},
      {"no verdict, exit code 3", "line Progress=0.3\nexit 3\n",
       {kStart, kLaunched, {IST_CODE_PROGRESS, 0.3, L""}, {IST_CODE_FAIL, 7.0, L"安装包安装失败，退出码：3"}}},
      {"crash without a verdict", "crash\n",
       {kStart, kLaunched, {IST_CODE_FAIL, 7.0, L"安装包安装失败，退出码：0xC0000005"}}},
      {"failure verdict, exit code 0", "line State=Fail\n", {kStart, kLaunched, {IST_CODE_FAIL, 0.0, failed}}},
      {"success verdict, exit code 5", "line State=Success\nexit 5\n",
       {kStart, kLaunched, {IST_CODE_SUCCESS, 0.0, L""}}},
      {"error line", "line Progress=0.2\nline Error=disk full\n",
       {kStart, kLaunched, {IST_CODE_PROGRESS, 0.2, L""}, {IST_CODE_FAIL, 1000.0, L"disk full"}}},
      {"one byte per write", "chunk 1 1\nline Progress=0.5\nline InstPath=D:\\\\App\nline State=Success\n",
       {kStart, kLaunched, {IST_CODE_PROGRESS, 0.5, L""}, {IST_INFO_INST_PATH, 0.0, L"D:\\App"},
        {IST_CODE_SUCCESS, 0.0, L""}}},
      {"verdict split by a pause", "out Sta\nsleep 300\nline te=Fail\n",
       {kStart, kLaunched, {IST_CODE_FAIL, 0.0, failed}}},
      {"utf-8 after Encode", "line Encode=UTF8\nline Message=\\xE6\\x8B\\x93\\xE8\\x8A\\xAE\n",
       {kStart, kLaunched, {IST_INFO_MESSAGE, 0.0, L"\u62d3\u82ae"}, {IST_CODE_SUCCESS, 1.0, L""}}},
  };
  // RunPackage builds a fresh installer and recorder for each row, so no code page or report
  // carries from one row to the next.
  for (const auto& row : rows) EXPECT_EQ(RunPackage(row.script), row.reports) << row.name;

  // The whole burst and the verdict leave in one write and exit 0 follows at once: all 250
  // progress lines must still be read and the verdict kept, giving 2 + 250 + 1 reports.
  const auto reports = RunPackage("out " + burst + "State=Fail\\n\nexit 0\n");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (Report{IST_CODE_FAIL, 0.0, failed})) << "a verdict written just before the end";
  EXPECT_EQ(reports.size(), 2u + 250u + 1u);
}

// A package that writes much to its standard error, reads its standard
// input to the end, or goes on writing after its verdict: its installation
// reports exactly as any other and ends within seconds.
TEST_F(InstallerTest, Installer_PackagesOtherStreamsNeverHoldTheRun) {
  // Each row must produce these reports, as though its other streams and late output did not
  // exist.
  const std::vector<Report> succeeded = {kStart, kLaunched, {IST_CODE_PROGRESS, 0.5, L""}, {IST_CODE_SUCCESS, 0.0, L""}};
  struct Row {
    const char* name;
    std::string script;
  };
  // err fills standard error past 64 KiB, readin blocks until its standard input ends, and bulk
  // writes 256 KiB plus a late Error line after the verdict; none of that may change the reports
  // or stretch the run.
  const Row rows[] = {
      {"64 KiB to standard error", "line Progress=0.5\nerr 65536\nline State=Success\n"},
      {"reads standard input to its end", "readin\nline Progress=0.5\nline State=Success\n"},
      {"256 KiB after its verdict", "line Progress=0.5\nline State=Success\nbulk 262144\nline Error=late\n"},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunPackage(row.script), succeeded) << row.name;
    // Ten seconds bounds the run, so a run held up by any of these streams fails here rather than
    // only timing out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << row.name;
  }
}

TEST_F(InstallerTest, Installer_PackageReceivesTheComposedCommandLine) {
  // The script's record command writes the command line the package received to this file, one
  // line per run.
  const std::wstring record = m_Folder.File("command-lines.txt");
  FakeScript fake(m_Folder, kPackageScriptVariable, "record " + std::string(record.begin(), record.end()) + "\n");
  ReportRecorder recorder;
  InstallationOptions options;
  options.InstallFolder = Folder();
  options.DesktopShortcut = false;
  options.QuickLaunchShortcut = true;
  options.AdminAccount = true;
  options.Elevated = false;
  options.Language = L"zh_CN";
  options.ExtraCommand = L"-channel=test";
  CInstaller installer(recorder.Callback(), PackageCommand(), options);
  // Built before Start, so the string compared below is the one this first run used.
  const std::wstring withFolder = installer.BuildCommandLine();
  installer.Start();
  ASSERT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}));

  options.InstallFolder.clear();
  options.Language.clear();
  options.ExtraCommand.clear();
  // The same installer is reused after its first run ended; only the options change between the
  // two runs.
  installer.SetOptions(options);
  const std::wstring withoutFolder = installer.BuildCommandLine();
  installer.Start();
  // The recorder still holds the first run's terminal report, so this waits for a second one.
  ASSERT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}, 2));

  // Order of the composed line: quoted package, /S, the fixed switches, the options as true or
  // false, the quoted language, the extra command verbatim, then -instdir quoted and /D= unquoted
  // at the end.
  EXPECT_EQ(withFolder, L"\"" + FakeSetupPath() +
                            L"\" /S -console=show -version=1.0.0 -adminact=true -authorizationact=false"
                            L" -dsc=false -ssc=true -inslang=\"zh_CN\" -channel=test -instdir=\"" +
                            Folder() + L"\" /D=" + Folder());
  // With the folder, language and extra command empty, their switches are left out entirely rather
  // than written with empty values.
  EXPECT_EQ(withoutFolder, L"\"" + FakeSetupPath() +
                               L"\" /S -console=show -version=1.0.0 -adminact=true -authorizationact=false"
                               L" -dsc=false -ssc=true");
  const std::string recorded = ReadFileBytes(record);
  auto utf8 = [](const std::wstring& text) {
    // The first call, given -1, counts the terminator too, hence the -1; the second call writes
    // that terminator into the string's own terminator slot, hence size() + 1.
    std::string bytes(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], static_cast<int>(bytes.size()) + 1, nullptr, nullptr);
    return bytes;
  };
  // Both runs appear in order, each in UTF-8 and ended by a line feed, so the package got exactly
  // the strings BuildCommandLine returned.
  EXPECT_EQ(recorded, utf8(withFolder) + "\n" + utf8(withoutFolder) + "\n");
}

TEST_F(InstallerTest, Installer_RunEndsWithThePackageThoughAProcessItLeftHoldsItsOutput) {
  // The package leaves behind a process that inherited its output pipe and
  // lives on for a minute; the run still ends when the package has ended.
  const std::wstring pidFile = m_Folder.File("lingering.pid");
  // spawn starts a process that lives for 60000 ms, holds the inherited output pipe and writes its
  // process id to pidFile; the package itself ends 300 ms after its progress line.
  FakeScript fake(m_Folder, kPackageScriptVariable,
                  "spawn 60000 " + std::string(pidFile.begin(), pidFile.end()) + "\nline Progress=0.5\nsleep 300\n");
  ReportRecorder recorder;
  {
    CInstaller installer(recorder.Callback(), PackageCommand(), Options());
    installer.Start();
    // Fifteen seconds, far short of the lingering process's minute.
    EXPECT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}, 1, std::chrono::seconds(15)))
        << "the run waited for the process the package left behind";
    // Ends the lingering process whatever happened, so that neither the
    // runner's thread nor the test run waits for it.
    const DWORD pid = static_cast<DWORD>(std::stoul("0" + ReadFileBytes(pidFile)));
    ASSERT_NE(pid, 0u) << "the package left nothing behind";
    const HANDLE lingering = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(lingering, nullptr);
    ::TerminateProcess(lingering, 0);
    ::CloseHandle(lingering);
  }
  // No verdict was written, so the end is judged by the package's exit code 0: success with value
  // 1.0.
  EXPECT_EQ(recorder.Reports(),
            (std::vector<Report>{kStart, kLaunched, {IST_CODE_PROGRESS, 0.5, L""}, {IST_CODE_SUCCESS, 1.0, L""}}));
}

TEST_F(InstallerTest, Installer_StartFailureAndRestartKeepingTheCodePage) {
  ReportRecorder recorder;
  {
    // No file exists at this path; the run reports value 2.0 with no text, read after the
    // installer is destroyed, without a wait.
    CInstaller missing(recorder.Callback(), L"\"" + m_Folder.File("no-such-package.exe") + L"\"", Options());
    missing.Start();
  }
  EXPECT_EQ(recorder.Reports(), (std::vector<Report>{kStart, kLaunched, {IST_CODE_FAIL, 2.0, L""}}));

  // The code page announced in one run still applies in the next.
  recorder.Clear();
  // One installer for both runs below, so state kept inside it carries from the first run to the
  // second.
  CInstaller installer(recorder.Callback(), PackageCommand(), Options());
  {
    // The scope swaps the script between the runs; this run only announces UTF-8 and ends without
    // a verdict.
    FakeScript fake(m_Folder, kPackageScriptVariable, "line Encode=UTF8\n");
    installer.Start();
    ASSERT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}));
  }
  EXPECT_EQ(installer.CodePage(), 65001u);
  // This script has no Encode line, so its bytes decode to the expected character only because the
  // code page from the first run is kept.
  FakeScript fake(m_Folder, kPackageScriptVariable, "line Error=\\xE6\\x8B\\x93\n");
  installer.Start();
  // The first run's terminal report is counted too, so this waits for the second.
  ASSERT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}, 2));
  EXPECT_EQ(recorder.Reports().back(), (Report{IST_CODE_FAIL, 1000.0, L"\u62d3"}));
}

// The package runs elevated: nothing the user's programs chose may lead it.
// It starts in its own (the working) folder, with TEMP and TMP in a folder
// inside it, the system's PATH, and none of the installer's inheritable
// handles but its pipes.
TEST_F(InstallerTest, Installer_PackageStartsInItsFolderWithItsOwnTempTheSystemPathAndOnlyItsPipes) {
  // A folder apart from m_Folder, so the package's working folder and Temp cannot be confused with
  // the planted TEMP.
  ScratchDir working;
  const std::wstring package = working.File("__Package_Tovrel Rezuv Ovozuzave.exe");
  // FALSE lets CopyFileW overwrite an existing file.
  ASSERT_TRUE(::CopyFileW(FakeSetupPath().c_str(), package.c_str(), FALSE));
  const std::wstring probe = m_Folder.File("probe.txt");

  // What a user-level program could have set up for the elevated installer:
  // a PATH and a temporary folder of its own, and an inheritable handle.
  wchar_t savedPath[32768] = {};
  wchar_t savedTemp[MAX_PATH] = {};
  wchar_t savedTmp[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"PATH", savedPath, 32768);
  ::GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH);
  ::GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH);
  // The planted folder is put ahead of the real PATH; the probe output must not contain the word
  // planted anywhere.
  const std::wstring plantedPath = m_Folder.WindowsPath() + L"\\planted;" + savedPath;
  ::SetEnvironmentVariableW(L"PATH", plantedPath.c_str());
  ::SetEnvironmentVariableW(L"TEMP", m_Folder.WindowsPath().c_str());
  ::SetEnvironmentVariableW(L"TMP", m_Folder.WindowsPath().c_str());
  // bInheritHandle TRUE makes the event's handle inheritable by child processes started with
  // inheritance on.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  // The process id keeps the event name distinct per test process.
  const std::wstring eventName = L"TovrelInheritProbe-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(event, nullptr);
  wchar_t value[32] = {};
  // The probe reads the handle value, in hex, from TOVREL_FAKE_PROBE_HANDLE and checks whether
  // that handle exists in its own process.
  std::swprintf(value, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(event)));
  ::SetEnvironmentVariableW(L"TOVREL_FAKE_PROBE_HANDLE", value);

  // The probe sees an inherited handle where one is passed on.
  const std::wstring controlProbe = m_Folder.File("control.txt");
  {
    // The control run proves the probe can see an inherited handle, so a handle=none from the
    // installer's run below means something.
    FakeScript control(m_Folder, kPackageScriptVariable, "probe " + Utils::WideToMultiByte(controlProbe, CP_UTF8) + "\n",
                       "control.script");
    // CreateProcessW may write into the command-line buffer, so it gets a modifiable string.
    std::wstring commandLine = L"\"" + package + L"\" /S";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Inheritance on, with the planted environment and the test's own working folder: what a
    // careless launcher would pass on.
    ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  // The control probe finds the handle and records the event's name.
  EXPECT_NE(ReadFileBytes(controlProbe).find("TovrelInheritProbe"), std::string::npos) << ReadFileBytes(controlProbe);

  FakeScript fake(m_Folder, kPackageScriptVariable,
                  "probe " + Utils::WideToMultiByte(probe, CP_UTF8) + "\nline State=Success\n");
  ReportRecorder recorder;
  {
    CInstaller installer(recorder.Callback(), L"\"" + package + L"\"", Options());
    installer.Start();
    EXPECT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}));
  }
  ::SetEnvironmentVariableW(L"PATH", savedPath);
  ::SetEnvironmentVariableW(L"TEMP", savedTemp);
  ::SetEnvironmentVariableW(L"TMP", savedTmp);
  ::SetEnvironmentVariableW(L"TOVREL_FAKE_PROBE_HANDLE", nullptr);
  ::CloseHandle(event);
  EXPECT_EQ(recorder.Reports().back(), (Report{IST_CODE_SUCCESS, 0.0, L""}));

  // The probe records cwd=, TEMP=, TMP=, PATH= and handle= lines, each ended by a line feed.
  const std::string lines = ReadFileBytes(probe);
  const std::string folder = Utils::WideToMultiByte(working.WindowsPath(), CP_UTF8);
  const std::string systemPath = Utils::WideToMultiByte(SystemPath(), CP_UTF8);
  EXPECT_NE(lines.find("cwd=" + folder + "\n"), std::string::npos) << lines;
  // Both temporary variables point at a Temp folder inside the package's own folder, not at the
  // planted one.
  EXPECT_NE(lines.find("TEMP=" + folder + "\\Temp\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("TMP=" + folder + "\\Temp\n"), std::string::npos) << lines;
  // SystemPath comes from the test support; the package's PATH must equal it exactly.
  EXPECT_NE(lines.find("PATH=" + systemPath + "\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("planted"), std::string::npos) << lines;
  EXPECT_NE(lines.find("handle=none\n"), std::string::npos) << lines;
  EXPECT_TRUE(FileExists(working.File("Temp"))) << "made for the package";
}

TEST_F(InstallerTest, Installer_WithPinsRunsOnlyThePinnedPublishersPackage) {
  // The test publisher is pinned only while pins is alive, which turns the signature check on for
  // these runs.
  const signed_fakes::ScopedPins pins({signed_fakes::TestPublisher()});
  const std::wstring ran = m_Folder.File("ran.txt");
  // record writes ran.txt only when the package actually executes, which separates refused from
  // run.
  FakeScript fake(m_Folder, kPackageScriptVariable, "record " + std::string(ran.begin(), ran.end()) + "\nline State=Success\n");
  struct Row {
    const char* name;
    std::wstring package;
    std::vector<Report> reports;
  };
  // A refused package reports kStart and a failure but never kLaunched; the text is the common
  // prefix plus the reason, except for the older version, whose text stands alone.
  const Row rows[] = {
      {"unsigned", FakeSetupPath(), {kStart, {IST_CODE_FAIL, 3.0, L"安装包签名校验失败：没有数字签名"}}},
      {"changed after signing", signed_fakes::Tampered(),
       {kStart, {IST_CODE_FAIL, 4.0, L"安装包签名校验失败：文件在签名后被改动"}}},
      {"other publisher", signed_fakes::Other(), {kStart, {IST_CODE_FAIL, 6.0, L"安装包签名校验失败：发布者不符"}}},
      {"pinned name on another key", signed_fakes::Impostor(),
       {kStart, {IST_CODE_FAIL, 6.0, L"安装包签名校验失败：发布者不符"}}},
      {"pinned publisher", signed_fakes::Pinned(), {kStart, kLaunched, {IST_CODE_SUCCESS, 0.0, L""}}},
      // Signed by the pinned publisher, but older than the product: an old
      // package with its old faults is never brought back.
      {"pinned publisher, older version", signed_fakes::PinnedOld(),
       {kStart, {IST_CODE_FAIL, 12.0, L"安装包版本过旧，未运行"}}},
  };
  for (const auto& row : rows) {
    // Removing ran.txt first makes its existence below belong to this row alone.
    DeleteFileW(ran.c_str());
    ReportRecorder recorder;
    {
      CInstaller installer(recorder.Callback(), L"\"" + row.package + L"\"", Options());
      installer.Start();
      ASSERT_TRUE(recorder.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL})) << row.name;
    }
    EXPECT_EQ(recorder.Reports(), row.reports) << row.name;
    // The file exists exactly when the row succeeded, so no refused package ever ran.
    EXPECT_EQ(FileExists(ran), row.reports.back().code == IST_CODE_SUCCESS) << row.name << ": only the pinned one ran";
  }
}

}  // namespace
