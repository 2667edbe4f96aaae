#pragma once

// What the tracking tests expect of the Windows they run on.

#include <windows.h>

#include <string>

namespace tracking_testing {

// The operating system's name in the records, for the Windows 7 that Wine
// reports: "7" on a 64-bit system, "7-32" on a 32-bit one (the i686 tests'
// prefix). Told apart another way than the tracker tells it: only a 64-bit
// system has a WoW64 folder.
inline bool SystemIs64Bit() {
  wchar_t folder[MAX_PATH] = {};
  return ::GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
}
inline std::string HostOsVersion() { return SystemIs64Bit() ? "7" : "7-32"; }

}  // namespace tracking_testing
