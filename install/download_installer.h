#pragma once

// The download-and-install pipeline: removes a previously installed version
// when its uninstaller is given, downloads the package, runs it, and passes
// every report of those three phases to one listener.
//
// The pipeline has no thread of its own. Start, SetParams and the destructor
// run on the UI thread; each phase runs on the worker of the component doing
// it, and the next phase is started from inside the previous one's report
// (removal 5003 starts the download, download 1003 starts the package). The
// listener is called on those workers, before the pipeline acts on a report.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/scoped_handle.h"
#include "base/thread.h"
#include "download/downloader.h"
#include "install/installation_options.h"
#include "install/installer.h"
#include "install/uninstall_runner.h"
#include "install/uninstaller_copy.h"
#include "install/working_folder.h"

class CDownloadInstaller {
 public:
  // Nothing to install until SetParams.
  explicit CDownloadInstaller(DownloadCallback listener);
  // Waits for every component's thread: the removal runner first (its
  // report may start the download), then the downloader (its report may
  // start the package), then the package runner.
  ~CDownloadInstaller();
  CDownloadInstaller(const CDownloadInstaller&) = delete;
  CDownloadInstaller& operator=(const CDownloadInstaller&) = delete;

  // `previousUninstaller` empty: no removal; it is run only from inside
  // `recordedInstallPath` (the record's folder). `options` go to the
  // package's command line. Only between runs.
  void SetParams(const std::wstring& downloadUrl, const std::wstring& recordedInstallPath,
                 const std::wstring& previousUninstaller, const InstallationOptions& options);

  // Where the package goes: the working folder (working_folder.h), not the
  // installation folder, which the user's programs may be able to write.
  std::wstring GetPackagePath() const;

  // Begins a run and returns at once. When a killed run's package or
  // uninstaller still runs (working_folder.h), the run's phases wait for it
  // on a thread of their own, at most EarlierRunWaitMs (then 2004 with
  // InstallValue::kEarlierRunStillRunning); the destructor ends that wait. The package runner is made at the
  // first start and reused; the downloader is made anew for every attempt
  // (so each attempt has its own restart) with the first start's type, URL
  // and package path. The installation options are refreshed each time. When
  // the old uninstaller cannot be copied for its run, the removal failure
  // (5004) is reported from here, on the UI thread.
  void Start();

  // How long a run waits for an earlier run's program (15 minutes; tests set
  // less, before any pipeline exists).
  static unsigned EarlierRunWaitMs();
  static void SetEarlierRunWaitForTesting(unsigned milliseconds);

 private:
  // The removal, or the download: on the UI thread, or on the wait's once
  // the earlier run's program has ended.
  void StartPhases();
  // On the thread "EarlierRun".
  void WaitForEarlierRun();
  void DownloadCallBack(int32_t code, double value, const wchar_t* text);
  void InstallCallBack(int32_t code, double value, const wchar_t* text);
  void UnInstallCallBack(int32_t code, double value, const wchar_t* text);
  // The deletions after a failed download or an ended installation.
  void DeletePackages();
  // On the package runner's thread once the package process has ended.
  void OnPackageEnded();

  // Where the package and the uninstaller's copy are downloaded, checked
  // and run; removed with the pipeline, once every thread has ended.
  CWorkingFolder m_WorkingFolder;
  std::unique_ptr<UninstallRunner> m_Uninstaller;
  UninstallerCopy m_UninstallerCopy;  // what m_Uninstaller runs; removed after it
  std::unique_ptr<CDownloader> m_Downloader;
  std::unique_ptr<CInstaller> m_Installer;
  std::wstring m_DownloadUrl;
  std::wstring m_PreviousUninstaller;
  InstallationOptions m_Options;
  std::wstring m_PackagePath;
  std::wstring m_RecordedInstallPath;  // only an uninstaller inside it is run
  DownloadCallback m_Listener;
  // The file the downloader writes and the package runner runs, and the
  // downloader type and URL: all the first start's.
  std::wstring m_DownloadedPackage;
  std::wstring m_DownloaderUrl;
  int m_DownloaderType = 0;
  // One download per removal, however many success lines the uninstaller
  // prints.
  std::atomic<bool> m_RemovalPassed{false};
  // Set by the installation's verdict, cleared when a new download begins:
  // the package file still has to go once the package process has ended.
  std::atomic<bool> m_PackageToDelete{false};
  // Set when the pipeline goes: a wait for an earlier run's program ends.
  Utils::ScopedHandle m_Cancel;
  std::unique_ptr<Utils::Thread> m_EarlierRunWait;
};
