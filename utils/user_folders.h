#pragma once

// The current user's own folders, for the elevated installer's writes into
// them. Where a shell folder lies is the user's to change (HKCU "User Shell
// Folders"), so a user-level program could point "application data" at a
// system folder and have the installer write there with its rights; the
// profile folder itself comes from the machine's profile list, which only
// administrators write. A shell folder is taken only when it lies inside
// the profile folder. Any thread; never throw.

#include <string>

namespace Utils {

// The user's profile folder (CSIDL_PROFILE), without a trailing "\";
// empty when unknown.
std::wstring UserProfileFolder();

// The shell folder `csidl` (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA) as the shell
// knows it (never the environment), when it lies inside the profile
// folder; otherwise empty, with the reason in `why`.
std::wstring UserShellFolder(int csidl, std::wstring& why);

// Whether `path` is `folder` or lies below it, judged on the long forms of
// both (8.3 names expanded) without regard to case.
bool IsSameOrInside(const std::wstring& path, const std::wstring& folder);

}  // namespace Utils
