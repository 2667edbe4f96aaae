#pragma once

// Questions about files asked through handles, so that the answer is about
// the file itself and not about whatever a path leads to at the moment.
// Used on the runners' and the pipeline's threads; no shared state.

#include <windows.h>

#include <string>

namespace FileIdentity {

// Whether two open handles are the same file (volume serial number and
// file index). False when either cannot be queried.
bool SameFile(HANDLE a, HANDLE b);

// Whether `path` or any folder on the way to it is a reparse point (a
// junction, a symbolic link, a mount point). Parts that do not exist yet
// are not looked at; a part that cannot be queried counts as one.
bool HasReparsePointOnPath(const std::wstring& path);

// The path of an open file or folder as the system resolved it (DOS form,
// without the "\\?\" prefix); empty when it cannot be had.
std::wstring ResolvedPath(HANDLE file);

// Whether `path` lies strictly inside `folder` (both resolved, absolute).
// Compared without regard to case, as the file system does.
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);

}  // namespace FileIdentity
