/*
 * Resolves the user's shell folders through the shell and accepts one only when it lies strictly
 * below the profile folder, with both compared on their long path forms and without regard to
 * case. Any failure yields an empty string, and the caller gets the reason.
 */
#include "utils/user_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

namespace Utils {

namespace {

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // CSIDL_FLAG_DONT_VERIFY returns the configured path even when the folder does not exist yet.
  if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  std::wstring folder = path;
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring LongForm(const std::wstring& path) {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD length = ::GetLongPathNameW(path.c_str(), buffer, ARRAYSIZE(buffer));
  if (length == 0 || length >= ARRAYSIZE(buffer)) return path;  // not there yet: as it is
  return buffer;
}

}  // namespace

std::wstring UserProfileFolder() { return ShellFolder(CSIDL_PROFILE); }

bool IsSameOrInside(const std::wstring& path, const std::wstring& folder) {
  std::wstring inner = LongForm(path);
  std::wstring outer = LongForm(folder);
  for (std::wstring* text : {&inner, &outer}) {
    for (wchar_t& c : *text) {
      if (c == L'/') c = L'\\';
    }
    while (text->size() > 3 && text->back() == L'\\') text->pop_back();
  }
  if (outer.empty() || inner.size() < outer.size() || ::_wcsnicmp(inner.c_str(), outer.c_str(), outer.size()) != 0) {
    return false;
  }
  // The match must end at a separator: "C:\Users\ab" is not inside "C:\Users\a" because the next
  // character is 'b'. A root such as "C:\" already ends in one.
  return inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\';
}

std::wstring UserShellFolder(int csidl, std::wstring& why) {
  why.clear();
  const std::wstring folder = ShellFolder(csidl);
  const std::wstring profile = UserProfileFolder();
  if (folder.empty() || profile.empty()) {
    why = L"the shell does not know the folder";
    return {};
  }
  // The second test rejects the profile folder itself and any folder that contains it, such as
  // "C:\Users".
  if (!IsSameOrInside(folder, profile) || IsSameOrInside(profile, folder)) {
    why = L"\"" + folder + L"\" is not inside the profile folder \"" + profile + L"\"";
    return {};
  }
  return folder;
}

}  // namespace Utils
