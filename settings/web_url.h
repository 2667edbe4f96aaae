#pragma once

// Checks of the values that come from the settings file or the command line
// and end up as an address or a file name: anybody who can put a file beside
// the installer or start it writes them. Pure.

#include <string>

namespace Settings {

// An "http://" or "https://" URL (scheme in any case) with a host, an
// optional port from 1 to 65535, and no control character, white space,
// quote or backslash anywhere.
bool IsWebUrl(const std::wstring& url);

// A suffix of the downloader's application name (".downloader"): it becomes
// part of file names, so no path separator, drive or stream colon, "..",
// control character, and at most 64 characters.
bool IsNameSuffix(const std::wstring& suffix);

}  // namespace Settings
