// UninstallRunner running the fake uninstaller for real.
#include "install/uninstall_runner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_setup_support.h"
#include "install/command_lines.h"
#include "install/install_codes.h"
#include "report_recorder.h"
#include "signed_fakes.h"
#include "test_paths.h"
#include "utils/privileges.h"

namespace {

using testing_support::ScratchDir;

// Each launch report comes after the uninstaller is found and its signature passes, and before its
// start is known to succeed. A missing file or a failed signature check therefore reports without
// it, while a file that cannot be started still reports it first.
const Report kLaunched{UNIST_CODE_PROGRESS, 0.0, L""};

// Each test gets a fresh scratch folder. The runner always works on a copy of the fake program in
// that folder, and the pin test overwrites that copy row by row.
class UninstallRunnerTest : public ::testing::Test {
 protected:
  // FALSE lets CopyFileW overwrite an existing copy; if the copy fails, the test stops before any
  // run.
  void SetUp() override { ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), Copy().c_str(), FALSE)); }

  std::wstring Copy() const { return m_Folder.File("un_asa.exe"); }
  std::wstring InstallFolder() const { return m_Folder.File("App"); }

  // One run to its end, the runner destroyed (its thread joined) on return.
  std::vector<Report> Run(const std::string& script, const std::wstring& copy, const std::wstring& folder,
                          std::wstring* commandLine = nullptr) {
    // The script is in place before the runner starts and stays in scope until the reports are
    // read.
    FakeScript fake(m_Folder, kUninstallerScriptVariable, script);
    ReportRecorder recorder;
    {
      // The inner block destroys the runner before the reports are read, so the last report from
      // its thread is already recorded. CommandLine is read after Start.
      UninstallRunner runner(recorder.Callback(), copy, folder);
      runner.Start();
      if (commandLine) *commandLine = runner.CommandLine();
    }
    return recorder.Reports();
  }

  ScratchDir m_Folder;
};

// Traced rows: with no verdict, the exit code decides and goes into the error text, in decimal for
// 3 and in hex for the crash code. A success verdict beats exit code 2, and reports sent after it
// still arrive. A fail verdict without text gets the runner's own failure text. An error line that
// arrives in pieces is reported once, whole.
TEST_F(UninstallRunnerTest, UninstallRunner_ReportsWhatTheRealUninstallerWrites) {
  const std::wstring failed = InstallText::kUninstallFailed;
  struct Row {
    const char* name;
    std::string script;
    std::vector<Report> reports;
  };
  const Row rows[] = {
      {"no output, exit code 0", "", {kLaunched, {UNIST_CODE_SUCCESS, 1.0, L""}}},
      {"no verdict, exit code 3", "exit 3\n", {kLaunched, {UNIST_CODE_ERROR, 7.0, L"安装包卸载失败，退出码：3"}}},
      {"crash without a verdict", "line Progress=0.4\ncrash\n",
       {kLaunched, {UNIST_CODE_PROGRESS, 0.4, L""}, {UNIST_CODE_ERROR, 7.0, L"安装包卸载失败，退出码：0xC0000005"}}},
      {"success verdict, exit code 2", "line State=Success\nexit 2\n", {kLaunched, {UNIST_CODE_SUCCESS, 0.0, L""}}},
      {"success then keeps running", "line State=Success\nsleep 500\nline Progress=0.9\n",
       {kLaunched, {UNIST_CODE_SUCCESS, 0.0, L""}, {UNIST_CODE_PROGRESS, 0.9, L""}}},
      {"fail and exit at once", "line Progress=0.5\nout State=Fail\nexit 0\n",
       {kLaunched, {UNIST_CODE_PROGRESS, 0.5, L""}, {UNIST_CODE_ERROR, 0.0, failed}}},
      {"error split by a pause", "chunk 3 1\nline Error=files in use\n",
       {kLaunched, {UNIST_CODE_ERROR, 0.0, L"files in use"}}},
      // Its other streams never hold the removal.
      {"reads its input, fills its error output", "readin\nerr 65536\nline State=Success\n",
       {kLaunched, {UNIST_CODE_SUCCESS, 0.0, L""}}},
  };
  // Every row runs against the same copy, each with its own script and recorder.
  for (const auto& row : rows) EXPECT_EQ(Run(row.script, Copy(), InstallFolder()), row.reports) << row.name;
}

TEST_F(UninstallRunnerTest, UninstallRunner_CommandLineAndStartFailures) {
  const std::wstring record = m_Folder.File("command-line.txt");
  std::wstring commandLine;
  // The fake writes the command line it received into this file. Each wide character is cut to one
  // byte, which keeps an ASCII scratch path as it is.
  Run("record " + std::string(record.begin(), record.end()) + "\n", Copy(), InstallFolder(), &commandLine);
  std::wstring user;
  // The expected line is built from the same calls the runner depends on. adminact follows the
  // active session user's account and authorizationact follows this process's elevation, so the
  // test holds on any account.
  const bool adminAccount = Utils::GetActiveSessionUserName(user) && Utils::IsUserAccountAdmin(user);
  const std::wstring expected = L"\"" + Copy() + L"\" /S -adminact=" + (adminAccount ? L"true" : L"false") +
                                L" -authorizationact=" + (Utils::IsRunningAsAdmin() ? L"true" : L"false") +
                                L" -console=show _?=" + InstallFolder();
  EXPECT_EQ(commandLine, expected);
  // The recorded line plus a newline equals what the runner reports, so the process got exactly
  // the composed line.
  EXPECT_EQ(ReadFileBytes(record), std::string(expected.begin(), expected.end()) + "\n");
  // Only the program path is quoted. The folder after "_?=" stays unquoted even with a space in
  // it.
  EXPECT_EQ(ComposeUninstallCommandLine(L"C:\\Temp Dir\\x.exe", true, true, L"D:\\My App"),
            L"\"C:\\Temp Dir\\x.exe\" /S -adminact=true -authorizationact=true -console=show _?=D:\\My App");

  // A missing path and an empty path both fail before any launch report.
  EXPECT_EQ(Run("", m_Folder.File("missing.exe"), InstallFolder()),
            (std::vector<Report>{{UNIST_CODE_FAIL, 1.0, InstallText::kUninstallerMissing}}));
  EXPECT_EQ(Run("", L"", InstallFolder()),
            (std::vector<Report>{{UNIST_CODE_FAIL, 1.0, InstallText::kUninstallerMissing}}));
  const std::wstring notAProgram = m_Folder.File("text.exe");
  std::ofstream(notAProgram.c_str()) << "not a program";
  // A file that exists but is no program passes the checks and reports the launch, then fails to
  // start. An 1100-character folder fails the same way.
  EXPECT_EQ(Run("", notAProgram, InstallFolder()), (std::vector<Report>{kLaunched, {UNIST_CODE_FAIL, 2.0, L""}}));
  EXPECT_EQ(Run("", Copy(), std::wstring(1100, L'x')), (std::vector<Report>{kLaunched, {UNIST_CODE_FAIL, 2.0, L""}}))
      << "a command line that does not fit is a start failure";
}

TEST_F(UninstallRunnerTest, UninstallRunner_WithPinsRunsOnlyThePinnedPublishersUninstaller) {
  // The pins apply only for this test; the destructor puts the earlier pins back.
  const signed_fakes::ScopedPins pins({signed_fakes::TestPublisher()});
  const std::wstring ran = m_Folder.File("ran.txt");
  const std::string script = "record " + std::string(ran.begin(), ran.end()) + "\n";
  struct Row {
    const char* name;
    std::wstring uninstaller;
    std::vector<Report> reports;
  };
  const Row rows[] = {
      {"unsigned", FakeSetupPath(), {{UNIST_CODE_FAIL, 3.0, L"卸载程序签名校验失败：没有数字签名"}}},
      {"other publisher", signed_fakes::Other(), {{UNIST_CODE_FAIL, 6.0, L"卸载程序签名校验失败：发布者不符"}}},
      {"pinned publisher", signed_fakes::Pinned(), {kLaunched, {UNIST_CODE_SUCCESS, 1.0, L""}}},
  };
  for (const auto& row : rows) {
    // The record is deleted first so that each row shows only its own run.
    DeleteFileW(ran.c_str());
    ASSERT_TRUE(CopyFileW(row.uninstaller.c_str(), Copy().c_str(), FALSE)) << row.name;
    EXPECT_EQ(Run(script, Copy(), InstallFolder()), row.reports) << row.name;
    // A run has more than one report only when the process started, which is exactly when the
    // record exists.
    EXPECT_EQ(FileExists(ran), row.reports.size() > 1) << row.name << ": only the pinned one ran";
  }
}

}  // namespace
