#pragma once

// The command line of an unattended installation: "/S" or "-silent" (no
// window), "/D=<folder>" (the installation folder; the last argument, taken
// whole up to the end of the line, spaces included and without quotes),
// "-launch" (start the product afterwards when the package asks for it) and
// "-log=<file>" (the diagnostic lines also go to that file, in either mode).
// Pure apart from the system's argument splitter.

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

// `commandLine` as GetCommandLineW gives it, the program path first. Keys
// are case-sensitive; the first "-log=" wins. Other "-key=value" options
// belong to the settings and are passed over here.
UnattendedOptions ParseUnattendedOptions(const std::wstring& commandLine);

// Where "/D=" starts an argument outside quotes in `commandLine`, or npos.
// The program path (the first argument) is passed over: it may itself be
// quoted. Everything from there on is the folder, never an option.
size_t FindFolderSwitch(const std::wstring& commandLine);
