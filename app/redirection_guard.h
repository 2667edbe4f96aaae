#pragma once

#include <string>

// Windows' RedirectionGuard (from Windows 10 21H2 / Windows 11): the system
// then refuses, for this process, to follow a junction that a user-level
// program created. The elevated installer turns it on at start-up, before
// it writes anything; it does not replace the installer's own checks
// (base/confined_files.h), which also hold on older systems and for links
// the guard does not cover. Returns what happened, for the log: "on",
// "not available on this system", or why it did not take. UI thread, once.
std::wstring EnableRedirectionGuard();
