#pragma once

// The installer's command line, parsed once at start-up into the one value
// every reader takes: the settings layer its "-key=value" options, start-up
// and the unattended run their switches. Pure apart from the system's
// argument splitter.

#include <string>

#include "settings/command_line_options.h"
#include "settings/unattended_options.h"

struct InstallerCommandLine {
  // Every argument, the program path included, as a key: "-key=value" gives
  // key "-key" and everything after the first "="; any other argument is a
  // key with an empty value. The first occurrence of a key wins; keys are
  // case-sensitive.
  CommandLineOptions Options;
  // The switches of an unattended installation (after the program path).
  UnattendedOptions Unattended;
};

// `commandLine` as GetCommandLineW gives it, split once by the system's rules
// (quotes group, backslashes before quotes). An argument "/D=" outside
// quotes ends the options: the rest of the line is the installation folder,
// taken whole, and nothing written in it is an option.
InstallerCommandLine ParseInstallerCommandLine(const std::wstring& commandLine);
