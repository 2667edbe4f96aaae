#pragma once

// What the package and the old uninstaller's copy start with besides their
// command line. Both run elevated, so nothing a user-level program chose
// may lead them: they start in the working folder (not the installer's
// current folder, a downloads folder), with TEMP and TMP in a folder inside
// it (administrators only, as the working folder is; installers unpack
// their helpers there) and the system's PATH (not the user's), and they
// inherit only their pipes (base/child_process.h). The rest of the
// installer's environment is passed on as it is.
//
// Used on the runners' threads; no shared state.

#include <string>
#include <utility>
#include <vector>

#include "base/child_process.h"

// `entries` ("NAME=value") with each of `values` set: an entry of the same
// name (compared without regard to case, as Windows does) is replaced in
// place, a new one added at the end. Pure.
std::vector<std::wstring> WithEnvironmentValues(std::vector<std::wstring> entries,
                                                const std::vector<std::pair<std::wstring, std::wstring>>& values);

// The machine's PATH: the "Path" value of the system environment (HKLM),
// its %SystemRoot% and %windir% taken from the system's own folder and any
// other reference from the same key; the system folders when it cannot be
// read.
std::wstring SystemPath();

// The start of `program`, run elevated from the working folder: the
// program's folder as its current folder, "<that folder>\Temp" (made when
// missing; the folder itself when it cannot be) as TEMP and TMP, the
// system's PATH.
Utils::ChildStartOptions ElevatedChildOptions(const std::wstring& program);
