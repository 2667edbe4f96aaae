#pragma once

// SilentInstallation: an installation without any window ("/S"). It makes
// the checks of the main window in the same order (the product or an old
// uninstaller running, the folder, free space, the network check when
// enabled), drives one run of CDownloadInstaller and sends the same task
// events; where the window would show a dialog, the run ends with an exit
// code of App (app/startup.h) instead. There are no retries beyond the
// downloaders' own.
//
// Run is called on the start-up thread; the pipeline's reports arrive on its
// workers and are queued for that thread, which handles them one at a time,
// in order.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "settings/unattended_options.h"

class CDownloadInstaller;

class SilentInstallation {
 public:
  explicit SilentInstallation(UnattendedOptions options);
  ~SilentInstallation();
  SilentInstallation(const SilentInstallation&) = delete;
  SilentInstallation& operator=(const SilentInstallation&) = delete;

  // The whole run; returns the process exit code. The pipeline and its
  // threads are gone when it returns.
  int Run();

 private:
  struct Report {
    std::int32_t Code;
    double Value;
    std::wstring Text;
  };

  int CheckAndStart();
  // Waits for the pipeline's reports until one decides the outcome.
  int FollowPipeline();
  // Handles one report; returns the exit code once the run is decided, or -2
  // while it goes on.
  int Handle(const Report& report);
  void Finish();
  void Listen(std::int32_t code, double value, const wchar_t* text);
  void SendTask(const wchar_t* name, const std::wstring& reason = std::wstring(), float elapsed = 0.0f);

  UnattendedOptions m_Options;
  std::unique_ptr<CDownloadInstaller> m_Pipeline;

  SRWLOCK m_QueueLock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_QueueChanged = CONDITION_VARIABLE_INIT;
  std::deque<Report> m_Queue;

  std::wstring m_RecordedPath;
  std::wstring m_PreviousUninstaller;
  std::wstring m_InstallFolder;
  std::wstring m_ProductExe;
  std::wstring m_ReportedUninstallEntry;
  std::wstring m_StartUrl;
  int m_StartupStyle = 0;
  std::wstring m_AbValue = L"IN";
  bool m_DownloaderStartedSent = false;
  bool m_DownloadStarted = false;
  std::uint32_t m_DownloadStartTick = 0;
  bool m_DigestMismatch = false;
};
