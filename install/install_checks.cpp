/*
 * Synchronous checks run before an installation. They find a process by a snapshot, choose the
 * default folder from the recorded path or the account's rights, read the free space on a folder's
 * drive, test the package path by creating and deleting a file, and turn a double code into a
 * long.
 */
#include "install/install_checks.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <cmath>

#include "base/scoped_handle.h"
#include "utils/hard_disk_manager.h"
#include "utils/path_probes.h"
#include "utils/privileges.h"

namespace InstallChecks {

DWORD FindProcess(const std::wstring& exeName) {
  Utils::ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  // The first entry is the system idle process.
  if (!::Process32FirstW(snapshot.Get(), &entry)) return 0;
  while (::Process32NextW(snapshot.Get(), &entry)) {
    // The match is exact and case-sensitive, so "Foo.exe" does not match "foo.exe".
    if (exeName == entry.szExeFile) return entry.th32ProcessID;
  }
  return 0;
}

DefaultFolder FindDefaultFolder(const std::wstring& recordedPath, const std::wstring& previousUninstaller) {
  DefaultFolder result;
  std::wstring consoleUser;
  // Both account facts are filled in before the recorded folder can be returned, so the result
  // carries them in every case.
  result.ConsoleUserIsAdmin = Utils::GetActiveSessionUserName(consoleUser) && Utils::IsUserAccountAdmin(consoleUser);
  result.RunningAsAdmin = Utils::IsRunningAsAdmin();
  if (!recordedPath.empty() && Utils::IsExistingFile(previousUninstaller)) {
    result.Folder = recordedPath;
    return result;
  }

  std::wstring base;
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small for the value, so the program
  // files folder is used instead, as it is for anyone who is not an elevated administrator.
  if (result.ConsoleUserIsAdmin && result.RunningAsAdmin && length > 0 && length < MAX_PATH) {
    base = std::wstring(buffer) + kAdminBaseFolder;
  } else if (::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILESX86, FALSE) ||
             ::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE)) {
    base = buffer;
  }
  result.Folder = base + L"\\" + kProductFolder;
  return result;
}

std::wstring DriveOf(const std::wstring& folder) {
  // For example, "D:\Apps\X" gives "D:\"; a path without a drive letter, such as a UNC path, is
  // returned unchanged.
  if (folder.size() >= 2 && folder[1] == L':') return folder.substr(0, 2) + L"\\";
  return folder;
}

std::uint64_t FreeBytesOn(const std::wstring& folder) {
  Utils::HardDiskManager disk;
  if (!disk.CheckFreeSpace(DriveOf(folder))) return 0;
  return disk.AvailableBytes();
}

bool PackagePathWritable(const std::wstring& path) {
  // An existing file that cannot be deleted fails the test at once.
  if (Utils::IsExistingFile(path) && !::DeleteFileW(path.c_str())) return false;
  Utils::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  // The handle is closed first because it was opened without FILE_SHARE_DELETE; deleting the file
  // while the handle is open would fail.
  file.Reset();
  ::DeleteFileW(path.c_str());
  return true;
}

long ToCode(double value) {
  if (!std::isfinite(value)) return 0;
  // Infinities also give 0. The lower bound is written as -2147483647L - 1 because the literal
  // 2147483648 does not fit a long.
  if (value >= 2147483647.0) return 2147483647L;
  if (value <= -2147483648.0) return -2147483647L - 1;
  // The cast truncates toward zero: 12.9 gives 12, and -12.9 gives -12.
  return static_cast<long>(value);
}

}  // namespace InstallChecks
