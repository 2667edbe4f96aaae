#pragma once

// What the diagnostic log never shows. Pure; any thread.

#include <string>

// `line` with the user information of every "scheme://user:password@host"
// replaced by "***" ("scheme://***@host"). DebugLog applies it to every line.
std::wstring MaskUrlCredentials(const std::wstring& line);
