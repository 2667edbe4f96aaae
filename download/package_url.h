#pragma once

// How the downloaders read the package URL.

#include <windows.h>

#include <string>

#include "base/text_convert.h"

// A "file:///" URL names a local file: it is never percent-encoded, and
// libcurl gets it in the ANSI code page, as the file system spells it.
inline bool IsFileUrl(const std::wstring& url) { return url.compare(0, 8, L"file:///") == 0; }

// The URL as libcurl takes it: UTF-8, or the ANSI code page for a file URL.
inline std::string UrlForLibcurl(const std::wstring& url) {
  return Utils::WideToMultiByte(url, IsFileUrl(url) ? CP_ACP : CP_UTF8);
}
