#pragma once

// What the diagnostic log never shows. Pure; any thread.

#include <string>

// `line` with the user information of every "scheme://user:password@host"
// replaced by "***" ("scheme://***@host"): everything from the scheme to the
// last "@" before the URL's end (a blank, a quote, "<" or ">"), since a
// password may hold "/" unencoded. DebugLog applies it to every line.
std::wstring MaskUrlCredentials(const std::wstring& line);
