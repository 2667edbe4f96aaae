#pragma once

// The order in which the installer comes up and goes down, on the UI thread.

#include <windows.h>

#include <memory>

namespace App {

// Exit codes of the installer process, one per outcome; the table in
// docs/unattended.md lists them. The numbers are stable from release to release and
// stay clear of the small codes packages and setup programs use themselves.
constexpr int kExitOk = 0;
constexpr int kExitAlreadyRunning = -1;
constexpr int kExitProductRunning = 70;
constexpr int kExitInvalidFolder = 71;
constexpr int kExitLowSpace = 72;
constexpr int kExitNetworkCheckFailed = 73;
constexpr int kExitDownloadFailed = 74;
constexpr int kExitPackageRejected = 75;
constexpr int kExitRemovalFailed = 76;
constexpr int kExitPackageFailed = 77;
constexpr int kExitBadCommandLine = 78;
constexpr int kExitEarlierRunStillRunning = 79;

}  // namespace App

// The main window of the run, built after the command line is applied.
// Destroying it destroys the window and the pipeline it owns (joining their
// worker threads).
class MainWindowStep {
 public:
  virtual ~MainWindowStep() = default;
  // Prepares the UI framework, creates the window and runs it modally; the
  // window's modal loop is the application's message loop.
  virtual void Run(HINSTANCE instance) = 0;
};

using MainWindowFactory = std::unique_ptr<MainWindowStep> (*)();

// Hardens the library search path, installs the crash filter, connects the
// lower layers' reports to tracking, initialises
// libcurl, takes the single-instance lock, starts tracking, applies the
// command line, runs the main window (or, with "/S", the silent
// installation), and shuts down. "-log=" opens the log file first thing.
// Returns the process exit code: -1 when another installer of the product
// already runs in this logon session, kExitBadCommandLine for a command line
// that cannot be followed (nothing shown then), the silent installation's
// code, else 0.
int RunInstaller(HINSTANCE instance, MainWindowFactory makeMainWindow);
