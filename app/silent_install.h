#pragma once

// SilentInstallation: an installation without any window ("/S"). It drives
// one InstallationRun, which makes the main window's checks in their order
// and sends the same task events; where the window would show a dialog, the
// run ends with an exit code of App (app/startup.h) instead. There are no
// retries beyond the downloaders' own.
//
// Run is called on the start-up thread; the pipeline's reports arrive on its
// workers and wait in the run's queue, from which that thread takes them one
// at a time, in order.

#include <memory>

#include "install/installation_run.h"
#include "settings/unattended_options.h"

// The exit code of a refused start, and of a run's outcome (a failed step;
// App::kExitOk for anything else).
int ExitCodeOf(StartRefusal refusal);
int ExitCodeOf(const RunStep& outcome);

class SilentInstallation {
 public:
  // `services` answer the run's questions and take its task events.
  SilentInstallation(UnattendedOptions options, RunServices services);
  ~SilentInstallation();
  SilentInstallation(const SilentInstallation&) = delete;
  SilentInstallation& operator=(const SilentInstallation&) = delete;

  // The whole run; returns the process exit code. The pipeline and its
  // threads are gone when it returns.
  int Run();

 private:
  // The exit code of a refused start, or -2 once the pipeline runs.
  int CheckAndStart();
  // Waits for the pipeline's reports until one decides the outcome.
  int FollowPipeline();

  UnattendedOptions m_Options;
  std::unique_ptr<InstallationRun> m_Run;
};
