#pragma once

// The command line of an unattended installation: "/S" or "-silent" (no
// window), "/D=<folder>" (the installation folder; the last argument, taken
// whole up to the end of the line, spaces included and without quotes),
// "-launch" (start the product afterwards when the package asks for it) and
// "-log=<file>" (the diagnostic lines also go to that file, in either mode).
// Read from the command line by ParseInstallerCommandLine
// (installer_command_line.h). Plain data.

#include <string>

struct UnattendedOptions {
  bool Silent = false;
  bool Launch = false;
  std::wstring Folder;   // empty: no "/D="
  std::wstring LogPath;  // empty: no log file
  // Why the command line is refused (an unknown "/" switch, a "/D=" that is
  // not an absolute folder); empty when it is usable.
  std::wstring Error;
};
