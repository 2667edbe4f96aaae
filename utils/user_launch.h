#pragma once

// Opening a program or a web page for the user who is logged on, not with
// the installer's administrator rights. An elevated installer that opens
// the installed product (or the user's browser) itself gives it those
// rights, and with them any program that replaced the product's file in a
// folder the user can write. So an elevated installer asks the shell's own
// process (the desktop's explorer, which runs unelevated for the user)
// to do the opening; only an installer that is not elevated opens the file
// itself. When the shell cannot be asked, nothing is opened.
//
// Any thread; COM is brought up for the call where the thread has none.
// Never throws.

#include <string>

namespace Utils {

enum class LaunchRoute {
  ShellProcess,  // through the shell's process, as the logged-on user
  Direct,        // ShellExecuteW from this process (not elevated)
  NotOpened,     // elevated, and the shell could not be asked
};

// The choice on plain data: `elevated` is this process's state,
// `shellOpened` whether the shell's process took the request.
LaunchRoute ChooseLaunchRoute(bool elevated, bool shellOpened);

// The name the diagnostic log gives a route.
const wchar_t* LaunchRouteName(LaunchRoute route);

// Opens `file` (a program or a URL) with the verb "open", in `folder`
// (empty: none) and with `showCommand`; logs and returns the route taken.
LaunchRoute OpenAsLoggedOnUser(const std::wstring& file, const std::wstring& folder, int showCommand);

// Asks the desktop's shell process to open `file`; false when there is no
// such process or it refused. Exposed for tests.
bool OpenThroughShellProcess(const std::wstring& file, const std::wstring& folder, int showCommand);

}  // namespace Utils
