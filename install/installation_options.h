#pragma once

// What an installation is asked to do, from the caller's choice to the
// package's command line: one record instead of a row of booleans, so that
// no caller can swap two of them. Plain data.

#include <string>

struct InstallationOptions {
  std::wstring InstallFolder;       // empty: the package chooses
  bool DesktopShortcut = true;      // "-dsc="
  bool QuickLaunchShortcut = true;  // "-ssc="
  bool AdminAccount = false;        // the console user's account is an administrator ("-adminact=")
  bool Elevated = false;            // the installer itself runs elevated ("-authorizationact=")
  std::wstring Language;            // "-inslang=", may be empty
  std::wstring ExtraCommand;        // appended as it is (the settings' "InstCmd"), may be empty
};
