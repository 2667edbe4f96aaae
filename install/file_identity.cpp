/*
 * Answers questions about files through open handles and paths: whether two handles are one file
 * (volume serial number and file index), whether a reparse point lies on a path, a handle's
 * resolved path, and whether a path lies strictly inside a folder. The functions share no state.
 */
#include "install/file_identity.h"

#include <vector>

#include "base/confined_files.h"

namespace FileIdentity {

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first = {};
  BY_HANDLE_FILE_INFORMATION second = {};
  if (!::GetFileInformationByHandle(a, &first) || !::GetFileInformationByHandle(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool HasReparsePointOnPath(const std::wstring& path) {
  // Every prefix that ends before a separator, then the whole path; the
  // drive root ("C:\") itself is not a reparse point.
  std::vector<std::wstring> parts;
  for (size_t i = 0; i < path.size(); ++i) {
    // The check i > 2 skips the separator at index 2 of "C:\", so the drive root is never queried;
    // "C:\A\b" queries "C:\A", then "C:\A\b".
    if ((path[i] == L'\\' || path[i] == L'/') && i > 2) parts.push_back(path.substr(0, i));
  }
  parts.push_back(path);
  for (const std::wstring& part : parts) {
    const DWORD attributes = ::GetFileAttributesW(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      // A missing part ends the walk with false, since nothing below it exists either; any other
      // error, such as access denied, returns true.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
      return true;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return false;
}

std::wstring ResolvedPath(HANDLE file) { return Utils::ResolvedPathOf(file); }

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  std::wstring prefix = folder;
  if (prefix.back() != L'\\') prefix += L'\\';
  // Requiring a longer path keeps the folder itself out: "C:\A\" against folder "C:\A" is not
  // inside it.
  if (path.size() <= prefix.size()) return false;
  return ::CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace FileIdentity
