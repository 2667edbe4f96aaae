#pragma once

// Whether a path names an existing file or folder. An empty path, a missing
// one and one that cannot be queried all give false. Any thread; never throw.
// IsAbsoluteFolder looks at the text only.

#include <string>

namespace Utils {

bool IsExistingFile(const std::wstring& path);
bool IsExistingFolder(const std::wstring& path);

// "X:\..." (or "X:/...") or a UNC path "\\server\share...": a folder that does
// not depend on the current drive or folder.
bool IsAbsoluteFolder(const std::wstring& folder);

}  // namespace Utils
