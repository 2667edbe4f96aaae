// Opening the product and its web page as the logged-on user.
#include "utils/user_launch.h"

#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_paths.h"
#include "utils/privileges.h"

namespace {

using Utils::LaunchRoute;

TEST(UserLaunch, ChoosesTheShellWhenElevatedAndNeverOpensElevatedItself) {
  const struct {
    bool elevated, shellOpened;
    LaunchRoute route;
  } cases[] = {
      {true, true, LaunchRoute::ShellProcess},
      {true, false, LaunchRoute::NotOpened},  // never the elevated ShellExecuteW
      {false, false, LaunchRoute::Direct},
      {false, true, LaunchRoute::Direct},  // the shell is not even asked then
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::ChooseLaunchRoute(c.elevated, c.shellOpened), c.route)
        << "elevated " << c.elevated << ", shell " << c.shellOpened;
  }
}

std::wstring ExeNameOf(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  std::wstring name;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == processId) name = entry.szExeFile;
  }
  CloseHandle(snapshot);
  return name;
}

// Wine 8 serves the whole way: its explorer runs the desktop, registers it
// with IShellWindows and hands out IShellDispatch2, whose ShellExecute
// starts the program from explorer's process. (Wine runs everything as
// an administrator, so "elevated" is always true there.)
TEST(UserLaunch, AnElevatedInstallerOpensThroughTheShellsProcess) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  testing_support::ScratchDir folder;
  const std::wstring program = folder.File("launched.exe");
  ASSERT_TRUE(CopyFileW(testing_support::UnixToWindowsPath(TOVREL_LAUNCHED_PROBE).c_str(), program.c_str(), FALSE));
  const std::wstring mark = program + L".parent";

  const LaunchRoute route = Utils::OpenAsLoggedOnUser(program, L"", SW_SHOWNORMAL);
  ASSERT_EQ(route, Utils::IsRunningAsAdmin() ? LaunchRoute::ShellProcess : LaunchRoute::Direct);
  for (int waited = 0; waited < 20000 && GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 50) {
    Sleep(50);
  }
  std::ifstream file(mark.c_str());
  DWORD parent = 0;
  ASSERT_TRUE(file >> parent) << "the program was started";
  if (route == LaunchRoute::ShellProcess) {
    EXPECT_EQ(ExeNameOf(parent), L"explorer.exe") << "started by the shell's process";
    EXPECT_NE(parent, GetCurrentProcessId());
  } else {
    EXPECT_EQ(parent, GetCurrentProcessId());
  }
  CoUninitialize();
}

}  // namespace
