#pragma once

// InstallationRun: one installation as both front ends drive it, the main
// window and the unattended run. It owns the pipeline and the run's state,
// makes the checks before a start in their order, turns each pipeline report
// into a state change, the run's task events and a step for the caller
// (progress to show, a message, the outcome), and writes the installation
// record and "set.ini". The caller adds what it shows, asks or retries, and
// the exit code.
//
// Everything here runs on the caller's thread (the UI thread, or the
// unattended run's start-up thread); the pipeline's reports reach it only
// through the run's queue (pipeline_event_queue.h), from which the caller
// takes them on that thread. What the run asks of the system goes through RunServices, so that
// tests can answer instead.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/downloader.h"
#include "install/install_progress.h"
#include "install/installation_options.h"
#include "install/pipeline_event_queue.h"
#include "utils/network_check.h"

class CDownloadInstaller;

// Names of the run's task events, one funnel for both front ends.
namespace RunTask {
inline constexpr wchar_t kDownloaderStarted[] = L"下载器启动";
inline constexpr wchar_t kDownloadBegins[] = L"开始下载大包";
inline constexpr wchar_t kDownloadDone[] = L"大包下载完毕";
inline constexpr wchar_t kDownloadFailure[] = L"下载失败原因";
inline constexpr wchar_t kInstallFailure[] = L"安装失败原因";
inline constexpr wchar_t kInstalled[] = L"安装成功";
}  // namespace RunTask

// When the product is started after a successful installation, as the
// package asks with "StartupStyle=".
enum class StartupStyle {
  None = 0,        // never by the installer
  Automatic = 1,   // at once, on success
  UserChoice = 2,  // when the user presses "立即体验"
};

// Network check results from this value up mean no usable connection.
inline constexpr Utils::NetworkCheckResult kNetworkUnusableFrom = 65536;
inline bool IsNetworkUsable(Utils::NetworkCheckResult result) { return result < kNetworkUnusableFrom; }

// A start URL opens a page only when it is longer than this: a package that
// wants no page reports a shorter one.
inline constexpr size_t kLongestIgnoredStartUrl = 5;
inline bool OpensStartUrl(const std::wstring& url) { return url.size() > kLongestIgnoredStartUrl; }

// What the run asks of the system. An empty callable is a system that
// answers nothing (no process, no space, a usable network, nothing written).
struct RunServices {
  // Id of the first process with exactly this executable file name, or 0.
  std::function<DWORD(const std::wstring& exeName)> FindProcess;
  // Bytes free to this user on a volume ("D:\"); null when unknown.
  std::function<std::optional<std::uint64_t>(const std::wstring& drive)> FreeBytes;
  // Whether the package's file can be written where it goes (the download
  // failure's report names it); null: not known, reported as not writable.
  std::function<bool(const std::wstring& file)> PackageWritable;
  // Creates a folder with its parents; false when it cannot be there.
  std::function<bool(const std::wstring& folder)> CreateFolder;
  // The network check. Any thread; initialises COM for itself.
  std::function<Utils::NetworkCheckResult()> CheckNetwork;
  // Millisecond tick count.
  std::function<std::uint32_t()> TickCount;
  // The installation record: read (folder and uninstall entry), written
  // after a success, and "set.ini" in a folder.
  std::function<void(std::wstring& installPath, std::wstring& uninstallEntry)> ReadRecord;
  std::function<void(const std::wstring& folder, const std::wstring& reportedEntry)> WriteRecord;
  // The old version was removed: the record no longer names an
  // installation (until the new one is recorded).
  std::function<void()> ForgetRecord;
  std::function<void(const std::wstring& folder)> WriteSetIni;
  // Opens a file or URL with the verb "open".
  std::function<void(const std::wstring& file, const std::wstring& workingFolder, int showCommand)> Open;
  // Starts the pipeline's run (CDownloadInstaller::Start).
  std::function<void(CDownloadInstaller& pipeline)> StartPipeline;
  // A task event: name, reason, elapsed seconds and the A/B group. The
  // executable points it at tracking; empty: nothing is tracked.
  std::function<void(const std::wstring& name, const std::wstring& reason, float elapsed, const std::wstring& ab)>
      TrackTask;

  // The real system, with the installation record under the product key;
  // TrackTask is left to the executable.
  static RunServices System();
};

// Why a start was refused, in the order the checks are made.
enum class StartRefusal {
  None,
  Busy,                // a run is already under way
  UninstallerRunning,  // an old uninstaller's copy runs
  ProductRunning,
  InvalidFolder,       // not an absolute folder, too long, or it cannot be created
  LowSpace,            // less than 1 GiB free
  NetworkUnusable,
};

// The part of the run a failure belongs to.
enum class RunPhase { Removal, Download, Package };

// What one report means to the caller.
struct RunStep {
  enum class Kind {
    Nothing,    // at most the run's state changed
    Progress,   // show Percent on the shared bar
    Message,    // the package has Text for the user
    Succeeded,  // installed, recorded; LaunchesNow() says whether the product starts now
    Failed,     // the run has ended in Phase; Code and Text as reported
  };
  Kind What = Kind::Nothing;
  int Percent = 0;
  std::wstring Text;
  RunPhase Phase = RunPhase::Package;
  // The package was refused: its digest differed, or its signature.
  bool Rejected = false;
  long Code = 0;
};

class InstallationRun {
 public:
  // Reads the installation record. The pipeline's reports are queued in
  // Reports(); `signal` tells the caller's thread that one waits (without
  // one, the caller waits with Reports().WaitNext()).
  explicit InstallationRun(RunServices services, PipelineEventQueue::Signal signal = {});
  // Joins the pipeline's workers.
  ~InstallationRun();
  InstallationRun(const InstallationRun&) = delete;
  InstallationRun& operator=(const InstallationRun&) = delete;

  bool InstalledBefore() const { return !m_RecordedPath.empty(); }
  const std::wstring& RecordedPath() const { return m_RecordedPath; }
  // The recorded "UnInstallEp", or the recorded folder + "\uninst.ep".
  const std::wstring& PreviousUninstaller() const { return m_PreviousUninstaller; }
  // The folder when nobody chose one; finds the account facts the package
  // is told on the way.
  std::wstring DefaultFolder();

  // The one judge of "one start at a time": true while a start is checked
  // or its refusal is being told, and from a start that passed its checks
  // until the run's outcome. No second start may begin meanwhile; front ends
  // ask here before they begin one.
  bool Busy() const { return m_State != State::Idle; }

  // Told a refusal before Prepare or JudgeNetwork returns it, while the
  // attempt still counts as under way: a start asked for meanwhile (from a
  // dialog's message loop, say) is refused as Busy.
  using RefusalNotice = std::function<void(StartRefusal refusal)>;

  // The checks in order: an old uninstaller's copy or the product running,
  // the folder (absolute, created), 1 GiB free on its drive. When they pass,
  // the options go to the pipeline (with the account facts, the extra
  // command of the settings and the folder as checked) and the run keeps
  // `choice` for a retry (PreparedOptions); the run then waits for the
  // network check when the settings want one (NetworkCheckWanted) and for
  // Start. Refused while Busy.
  StartRefusal Prepare(InstallationOptions choice, const RefusalNotice& tell = {});
  bool NetworkCheckWanted() const;
  // The network check's verdict on a prepared run: NetworkUnusable ends it.
  StartRefusal JudgeNetwork(Utils::NetworkCheckResult result, const RefusalNotice& tell = {});
  // The options of the last start that passed its checks, as its caller
  // gave them: a retry prepares them again.
  const InstallationOptions& PreparedOptions() const { return m_PreparedOptions; }
  // Drops a prepared run that is not to start.
  void Abandon();
  // Starts the prepared run; false (and nothing started) when none is
  // prepared, so that a repeated decision cannot start a second pipeline.
  bool Start();

  // The pipeline's reports, for the caller's thread to take in order.
  PipelineEventQueue& Reports() { return *m_Reports; }
  // What the pipeline's workers call with each report.
  const DownloadCallback& Listener() const { return m_Listener; }
  // One report of the pipeline, taken from Reports(), in the order they were
  // made.
  RunStep Handle(const PipelineEventRecord& report);
  // Another process says the downloader has started: "下载器启动" once per run.
  void NoteDownloaderStarted();

  // The download has run longer than the patience the progress text asks for.
  bool LongDownload() const;
  // The package asked for the product to start on success.
  bool LaunchesNow() const { return m_StartupStyle == StartupStyle::Automatic; }
  // Opens the start URL (when it is long enough) and the product (when its
  // file exists), once per run: later calls do nothing. `beforeProduct` runs
  // between the two and cancels the product's start by returning false.
  void LaunchProduct(const std::function<bool()>& beforeProduct = {});

  // The run's state, as the reports left it.
  const RunServices& Services() const { return m_Services; }
  CDownloadInstaller& Pipeline() { return *m_Pipeline; }
  const std::wstring& InstallFolder() const { return m_InstallFolder; }
  const std::wstring& ProductExecutable() const { return m_ProductExe; }
  const std::wstring& StartUrl() const { return m_StartUrl; }
  StartupStyle Style() const { return m_StartupStyle; }
  std::uint32_t TopShowDelay() const { return m_TopShowDelay; }
  std::uint32_t FinishCloseDelay() const { return m_FinishCloseDelay; }
  double FakeInstallProgress() const { return m_PackageProgress.Fraction(); }
  const std::wstring& AbValue() const { return m_AbValue; }

 private:
  enum class State { Idle, Checking, Prepared, Running };

  // The checks of Prepare; when they pass, the options go to the pipeline.
  StartRefusal RunChecks(const InstallationOptions& choice);
  void Refuse(StartRefusal refusal, const RefusalNotice& tell);
  void Track(const wchar_t* name, const std::wstring& reason = std::wstring(), float elapsed = 0.0f) const;
  RunStep Fail(RunPhase phase, double value, const std::wstring& text, bool rejected);
  void TrackDownloadFailure(long code, const std::wstring& text);
  std::uint64_t FreeBytesOn(const std::wstring& path) const;

  RunServices m_Services;
  std::shared_ptr<PipelineEventQueue> m_Reports;
  DownloadCallback m_Listener;
  std::unique_ptr<CDownloadInstaller> m_Pipeline;
  State m_State = State::Idle;

  std::wstring m_RecordedPath;
  std::wstring m_PreviousUninstaller;
  std::optional<bool> m_ConsoleUserIsAdmin;
  bool m_RunningAsAdmin = false;

  InstallationOptions m_PreparedOptions;
  std::wstring m_InstallFolder;
  std::wstring m_ProductExe;
  std::wstring m_ReportedUninstallEntry;
  std::wstring m_StartUrl;
  StartupStyle m_StartupStyle = StartupStyle::None;
  std::uint32_t m_TopShowDelay = 3000;
  std::uint32_t m_FinishCloseDelay = 0xFFFFFFFFu;
  std::uint32_t m_DownloadStartTick = 0;
  bool m_DownloadStarted = false;
  InstallProgress::PackageProgress m_PackageProgress;
  std::wstring m_AbValue;
  bool m_DownloaderStartedSent = false;
  bool m_DigestMismatch = false;
  bool m_Launched = false;
};
