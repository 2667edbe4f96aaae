/*
 * Decides whether the recorded uninstaller may be run. Both paths are resolved, and the names are
 * checked first: the file must lie inside the folder with no reparse point on the way. Then the
 * folder and the file are opened without following links, and the check is repeated on the paths
 * that the open handles resolve to. Each refusal returns a reason text; on success the file handle
 * moves to the caller, and whether a standard user can write the folder decides the rights.
 */
#include "install/recorded_uninstaller.h"

#include <windows.h>

#include "install/file_identity.h"

namespace {

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  // When the buffer was too small, the returned length counts the terminating null, so one retry
  // with that size is enough.
  if (length >= full.size()) {
    full.assign(length + 1, L'\0');
    length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

}  // namespace

std::wstring OpenRecordedUninstaller(const std::wstring& uninstaller, const std::wstring& installPath,
                                     Utils::ScopedHandle& file, RemovalRights& rights, std::wstring& rightsWhy) {
  file.Reset();
  // These are set before any check, so every refusal leaves StandardUser with `file` closed.
  rights = RemovalRights::StandardUser;
  rightsWhy.clear();
  if (installPath.empty()) return L"no installation folder is recorded";
  const std::wstring folderPath = FullPath(installPath);
  const std::wstring filePath = FullPath(uninstaller);
  if (folderPath.empty() || filePath.empty()) return L"a path cannot be resolved";
  // Judged by name first ("..\" and the like resolved), then on the files.
  if (!FileIdentity::IsInsideFolder(filePath, folderPath)) return L"it is not inside the installation folder";
  if (FileIdentity::HasReparsePointOnPath(filePath)) return L"a reparse point is on its path";

  Utils::ScopedHandle folder(::CreateFileW(folderPath.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                           nullptr));
  if (!folder) return L"the installation folder cannot be opened";
  // Only reading is shared, so nobody may write to, rename or delete the file while this handle is
  // held.
  Utils::ScopedHandle opened(::CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!opened) return L"it cannot be opened";

  BY_HANDLE_FILE_INFORMATION information = {};
  if (!::GetFileInformationByHandle(opened.Get(), &information)) return L"it cannot be queried";
  if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return L"it is not a plain file";
  }
  if (information.nNumberOfLinks != 1) return L"it has another name (a hard link)";
  // Where the open handles really are, whatever the paths said a moment ago.
  const std::wstring resolvedFolder = FileIdentity::ResolvedPath(folder.Get());
  const std::wstring resolvedFile = FileIdentity::ResolvedPath(opened.Get());
  if (resolvedFolder.empty() || resolvedFile.empty()) return L"its resolved path cannot be had";
  if (!FileIdentity::IsInsideFolder(resolvedFile, resolvedFolder)) return L"it resolves outside the installation folder";
  rights = StandardUserCanWrite(folder.Get(), rightsWhy) ? RemovalRights::StandardUser : RemovalRights::Elevated;
  file = std::move(opened);
  return {};
}
