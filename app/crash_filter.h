#pragma once

#include <windows.h>

// The process's unhandled-exception filter: keeps the crash report for the
// next run to send (bounded work, no waiting on locks or the network), then
// lets the system's default handling end the process
// (EXCEPTION_CONTINUE_SEARCH). Runs on the faulting thread; cleans nothing up.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception);
