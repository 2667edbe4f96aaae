/*
 * Carries one installation from its start checks to its outcome, with every system call routed
 * through RunServices, which System() binds to the real machine. The state moves Idle, Checking,
 * Prepared, Running and back to Idle, and Busy() reads it. The caller must call Prepare, then
 * JudgeNetwork when a network check is wanted, then Start. Each pipeline report the caller takes
 * from the queue then goes through Handle, which updates the run's fields, sends task events and
 * returns a step; Fail or a successful install returns the run to Idle.
 */
#include "install/installation_run.h"

#include <utility>

#include "base/debug_log.h"
#include "base/product_identity.h"
#include "base/scoped_com.h"
#include "download/curl_connection.h"
#include "download/download_codes.h"
#include "install/download_installer.h"
#include "install/install_checks.h"
#include "install/install_codes.h"
#include "install/installation_record.h"
#include "settings/installer_config.h"
#include "settings/product_profile.h"
#include "utils/directories.h"
#include "utils/hard_disk_manager.h"
#include "utils/path_probes.h"
#include "utils/user_launch.h"

namespace {

using InstallChecks::ToCode;

constexpr wchar_t kTag[] = L"InstallationRun";

// A delay reported by the package: anything that is not a number of
// milliseconds an unsigned 32-bit timer can hold is clamped into it.
std::uint32_t ToDelay(double value) {
  // Written as !(value > 0.0) so that NaN, zero and negative values all give 0. For example, -5
  // gives 0 and 2500.7 truncates to 2500.
  if (!(value > 0.0)) return 0;
  // This clamps before the cast, because converting a double above the 32-bit range is undefined.
  // For example, 1e10 gives 0xFFFFFFFF.
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

StartupStyle ToStartupStyle(double value) {
  // Only the codes of Automatic and UserChoice are recognised; any other code means the product is
  // never started by the installer.
  switch (ToCode(value)) {
    case static_cast<long>(StartupStyle::Automatic):
      return StartupStyle::Automatic;
    case static_cast<long>(StartupStyle::UserChoice):
      return StartupStyle::UserChoice;
    default:
      return StartupStyle::None;
  }
}

// A package refused before it ran: its signature, or its version.
bool IsSignatureRefusal(double value) {
  // These values make a package failure's step Rejected. A refused package counts as rejected, not
  // merely failed.
  return value == InstallValue::kUnsigned || value == InstallValue::kAlteredAfterSigning ||
         value == InstallValue::kUntrustedChain || value == InstallValue::kPublisherNotPinned ||
         value == InstallValue::kOlderPackage;
}

bool IsDigestMismatch(const std::wstring& text) {
  // Either text marks the current download attempt as rejected by its digest.
  return text == DownloadText::kDigestMismatch || text == DownloadText::kMtDigestMismatch;
}

}  // namespace

RunServices RunServices::System() {
  RunServices services;
  services.FindProcess = &InstallChecks::FindProcess;
  // When the check fails the answer is unknown (nullopt). FreeBytesOn turns that into 0, so
  // RunChecks then refuses with LowSpace.
  services.FreeBytes = [](const std::wstring& drive) -> std::optional<std::uint64_t> {
    Utils::HardDiskManager disk;
    if (!disk.CheckFreeSpace(drive)) return std::nullopt;
    return disk.AvailableBytes();
  };
  services.PackageWritable = &InstallChecks::PackagePathWritable;
  services.CreateFolder = &Utils::CreateDirectories;
  services.CheckNetwork = [] {
    // Whatever apartment the thread has already is kept; the check only
    // needs COM to be there.
    const Utils::ScopedComApartment com;
    const Utils::NetworkCheckResult result = Utils::CheckNetwork();
    LOG_LINE(L"RunServices::CheckNetwork", L"network check %u\r\n", static_cast<unsigned>(result));
    return result;
  };
  services.TickCount = [] { return static_cast<std::uint32_t>(::GetTickCount()); };
  services.ReadRecord = [](std::wstring& installPath, std::wstring& uninstallEntry) {
    ReadInstallationRecord(installPath, uninstallEntry);
  };
  services.WriteRecord = [](const std::wstring& folder, const std::wstring& reportedEntry) {
    WriteInstallationRecord(folder, reportedEntry);
  };
  services.ForgetRecord = [] { ForgetInstallation(); };
  services.WriteSetIni = [](const std::wstring& folder) { ::WriteSetIni(folder); };
  // The product and the web pages open as the logged-on user, never with
  // the installer's administrator rights (utils/user_launch.h).
  services.Open = [](const std::wstring& file, const std::wstring& workingFolder, int showCommand) {
    Utils::OpenAsLoggedOnUser(file, workingFolder, showCommand);
  };
  services.StartPipeline = [](CDownloadInstaller& pipeline) { pipeline.Start(); };
  return services;
}

// Initialisation follows declaration order: the queue first, then the listener built on it, then
// the pipeline built on the listener.
InstallationRun::InstallationRun(RunServices services, PipelineEventQueue::Signal signal)
    : m_Services(std::move(services)),
      m_Reports(std::make_shared<PipelineEventQueue>(std::move(signal))),
      m_Listener(MakePipelineListener(m_Reports)),
      m_Pipeline(std::make_unique<CDownloadInstaller>(m_Listener)),
      m_StartUrl(Product::kProductPageUrl),
      m_AbValue(Profile::kAbValue) {
  // The record is read only here; records written later in this run do not change m_RecordedPath.
  if (m_Services.ReadRecord) m_Services.ReadRecord(m_RecordedPath, m_PreviousUninstaller);
}

// Resetting in the body stops the pipeline's workers before any other member of the run is
// destroyed.
InstallationRun::~InstallationRun() { m_Pipeline.reset(); }

std::wstring InstallationRun::DefaultFolder() {
  // The account facts are cached for RunChecks, which calls this itself when they are still
  // unknown.
  InstallChecks::DefaultFolder found = InstallChecks::FindDefaultFolder(m_RecordedPath, m_PreviousUninstaller);
  m_ConsoleUserIsAdmin = found.ConsoleUserIsAdmin;
  m_RunningAsAdmin = found.RunningAsAdmin;
  return std::move(found.Folder);
}

bool InstallationRun::NetworkCheckWanted() const { return InstallerConfig.IsCheckNet; }

StartRefusal InstallationRun::Prepare(InstallationOptions choice, const RefusalNotice& tell) {
  if (Busy()) {
    LOG_LINE(kTag, L"a start or a run is under way; this start is ignored\r\n");
    return StartRefusal::Busy;
  }
  // The run counts as Busy for the whole time the checks take.
  m_State = State::Checking;
  const StartRefusal refusal = RunChecks(choice);
  if (refusal != StartRefusal::None) {
    Refuse(refusal, tell);
    return refusal;
  }
  // The caller's options are kept as given, not as checked, so a retry re-checks the original
  // folder text.
  m_PreparedOptions = std::move(choice);
  m_State = State::Prepared;
  return StartRefusal::None;
}

StartRefusal InstallationRun::RunChecks(const InstallationOptions& choice) {
  const auto running = [this](const wchar_t* exeName) {
    // Without a FindProcess service, no process is ever reported as running.
    const DWORD process = m_Services.FindProcess ? m_Services.FindProcess(exeName) : 0;
    if (process != 0) LOG_LINE(kTag, L"%s is running (process %lu)\r\n", exeName, process);
    return process != 0;
  };
  if (running(InstallChecks::kUninstallerCopyExe)) return StartRefusal::UninstallerRunning;
  if (running(InstallChecks::kProductExe)) return StartRefusal::ProductRunning;

  const std::optional<std::wstring> usable = InstallProgress::UsableInstallFolder(choice.InstallFolder);
  // Without a CreateFolder service, every folder is refused.
  if (!usable || !m_Services.CreateFolder || !m_Services.CreateFolder(*usable)) {
    LOG_LINE(kTag, L"invalid installation folder \"%s\"\r\n", choice.InstallFolder.c_str());
    return StartRefusal::InvalidFolder;
  }
  const std::uint64_t freeBytes = FreeBytesOn(*usable);
  // An unknown free space reads as 0 bytes, which is 0 GiB, so the start is refused.
  if (static_cast<double>(freeBytes) / InstallChecks::kBytesPerGiB < InstallChecks::kRequiredFreeGiB) {
    LOG_LINE(kTag, L"not enough free space for \"%s\": %I64u bytes\r\n", usable->c_str(),
             static_cast<unsigned long long>(freeBytes));
    return StartRefusal::LowSpace;
  }

  m_InstallFolder = *usable;
  // Called only for its account facts; the folder it returns is discarded.
  if (!m_ConsoleUserIsAdmin) DefaultFolder();
  InstallationOptions checked = choice;
  checked.InstallFolder = *usable;
  checked.AdminAccount = *m_ConsoleUserIsAdmin;
  checked.Elevated = m_RunningAsAdmin;
  checked.ExtraCommand = InstallerConfig.InstCmd;
  // An empty uninstaller makes the pipeline install over the recorded version without removing it
  // first.
  const std::wstring uninstaller = SkipsRemoval(*usable, m_RecordedPath) ? std::wstring() : m_PreviousUninstaller;
  m_Pipeline->SetParams(InstallerConfig.DownloadUrl, m_RecordedPath, uninstaller, checked);
  return StartRefusal::None;
}

void InstallationRun::Refuse(StartRefusal refusal, const RefusalNotice& tell) {
  // The attempt is under way until its refusal has been told.
  m_State = State::Checking;
  // The notice runs while the state is Checking, so a start asked for inside it is refused as
  // Busy.
  if (tell) tell(refusal);
  m_State = State::Idle;
}

StartRefusal InstallationRun::JudgeNetwork(Utils::NetworkCheckResult result, const RefusalNotice& tell) {
  if (IsNetworkUsable(result)) return StartRefusal::None;
  LOG_LINE(kTag, L"network check negative: %u\r\n", static_cast<unsigned>(result));
  Refuse(StartRefusal::NetworkUnusable, tell);
  return StartRefusal::NetworkUnusable;
}

void InstallationRun::Abandon() {
  // Only a prepared run is dropped; a running one is left alone.
  if (m_State == State::Prepared) m_State = State::Idle;
}

bool InstallationRun::Start() {
  if (m_State != State::Prepared) {
    LOG_LINE(kTag, L"no prepared run to start\r\n");
    return false;
  }
  m_State = State::Running;
  if (m_Services.StartPipeline) m_Services.StartPipeline(*m_Pipeline);
  return true;
}

RunStep InstallationRun::Handle(const PipelineEventRecord& report) {
  const double value = report.Value;
  const std::wstring& text = report.Text;
  RunStep step;
  switch (report.Code) {
    case DL_CODE_START:
      // "下载器启动" is sent at most once per run, and NoteDownloaderStarted shares this flag. The A/B
      // value switches to the settings' value only when this report sends it first.
      if (!m_DownloaderStartedSent) {
        m_DownloaderStartedSent = true;
        m_AbValue = InstallerConfig.AbValue;
        Track(RunTask::kDownloaderStarted);
      }
      // The start tick is reset by each attempt, so timings cover the latest attempt only.
      m_DownloadStartTick = m_Services.TickCount ? m_Services.TickCount() : 0;
      m_DownloadStarted = true;
      // Each attempt is judged by its own digest check.
      m_DigestMismatch = false;
      Track(RunTask::kDownloadBegins);
      break;
    case DL_CODE_PROGRESS:
      step.What = RunStep::Kind::Progress;
      step.Percent = InstallProgress::DownloadPercent(value, InstallerConfig.DownloadScale);
      break;
    case DL_CODE_SUCCESS: {
      // When no start was seen or there is no tick count, the time reported is 0.
      const unsigned seconds =
          m_DownloadStarted && m_Services.TickCount
              ? InstallProgress::ElapsedSeconds(m_DownloadStartTick, m_Services.TickCount())
              : 0;
      Track(RunTask::kDownloadDone, std::wstring(), static_cast<float>(seconds));
      break;
    }
    case DL_CODE_FAIL:
      TrackDownloadFailure(ToCode(value), text);
      // A digest mismatch reported earlier in this attempt marks the failure as Rejected.
      return Fail(RunPhase::Download, value, text, m_DigestMismatch);
    case DL_CODE_REASON:
      // The flag is sticky: once any reason text of this attempt is a mismatch, it stays set.
      m_DigestMismatch = m_DigestMismatch || IsDigestMismatch(text);
      Track(RunTask::kDownloadFailure, InstallProgress::FailureReason(ToCode(value), text));
      break;
    case IST_CODE_START:
      // set.ini is written here and again on success, where the folder may by then be the one the
      // package reported.
      if (m_Services.WriteSetIni) m_Services.WriteSetIni(m_InstallFolder);
      break;
    case IST_CODE_PROGRESS:
      step.What = RunStep::Kind::Progress;
      step.Percent = m_PackageProgress.Advance(value, InstallerConfig.DownloadScale);
      break;
    case IST_CODE_SUCCESS:
      Track(RunTask::kInstalled);
      if (m_Services.WriteRecord) m_Services.WriteRecord(m_InstallFolder, m_ReportedUninstallEntry);
      if (m_Services.WriteSetIni) m_Services.WriteSetIni(m_InstallFolder);
      // Success ends the run, so Busy() turns false.
      m_State = State::Idle;
      step.What = RunStep::Kind::Succeeded;
      break;
    case IST_CODE_FAIL:
      Track(RunTask::kInstallFailure, InstallProgress::FailureReason(ToCode(value), text));
      // The step is Rejected only for the signature and version refusals listed in
      // IsSignatureRefusal.
      return Fail(RunPhase::Package, value, text, IsSignatureRefusal(value));
    case IST_INFO_INST_PATH:
      m_InstallFolder = text;
      break;
    case IST_INFO_EXE_PATH:
      m_ProductExe = text;
      break;
    case IST_INFO_UNINST_EP:
      m_ReportedUninstallEntry = text;
      break;
    case IST_INFO_START_URL:
      m_StartUrl = text;
      break;
    case IST_INFO_STARTUP_STYLE:
      m_StartupStyle = ToStartupStyle(value);
      break;
    case IST_INFO_TOP_DETENTION:
      m_TopShowDelay = ToDelay(value);
      break;
    case IST_INFO_CLOSE_DETENTION:
      m_FinishCloseDelay = ToDelay(value);
      break;
    case IST_INFO_MESSAGE:
      LOG_LINE(kTag, L"message of the package: %s\r\n", text.c_str());
      step.What = RunStep::Kind::Message;
      step.Text = text;
      break;
    case UNIST_CODE_SUCCESS:
      // Removed: were this run to end here, a record of the old version
      // would name a product that is no longer installed.
      if (value != InstallValue::kRemovalSkipped && m_Services.ForgetRecord) m_Services.ForgetRecord();
      break;
    case UNIST_CODE_FAIL:
    case UNIST_CODE_ERROR:
      // A removal failure is never marked Rejected.
      return Fail(RunPhase::Removal, value, text, false);
    default:
      break;
  }
  return step;
}

RunStep InstallationRun::Fail(RunPhase phase, double value, const std::wstring& text, bool rejected) {
  // This array is indexed by RunPhase (Removal 0, Download 1, Package 2), so its order must follow
  // the enum.
  static constexpr const wchar_t* kPhases[] = {L"removal of the installed version", L"download", L"installation"};
  LOG_LINE(kTag, L"%s failed: %d %s\r\n", kPhases[static_cast<int>(phase)], static_cast<int>(ToCode(value)),
           text.c_str());
  // Every failure ends the run, so a new start can be prepared.
  m_State = State::Idle;
  RunStep step;
  step.What = RunStep::Kind::Failed;
  step.Phase = phase;
  step.Rejected = rejected;
  step.Code = ToCode(value);
  step.Text = text;
  return step;
}

void InstallationRun::NoteDownloaderStarted() {
  // This flag is shared with DL_CODE_START in Handle, so the event is sent once whichever path
  // comes first.
  if (m_DownloaderStartedSent) return;
  m_DownloaderStartedSent = true;
  Track(RunTask::kDownloaderStarted);
}

bool InstallationRun::LongDownload() const {
  // Returns false before any download has started, or when there is no tick count.
  return m_DownloadStarted && m_Services.TickCount &&
         InstallProgress::ElapsedSeconds(m_DownloadStartTick, m_Services.TickCount()) > InstallProgress::kPatienceSeconds;
}

void InstallationRun::LaunchProduct(const std::function<bool()>& beforeProduct) {
  // The flag is set before anything else, so a call that ends up opening nothing still uses up the
  // run's one launch.
  if (m_Launched) return;
  m_Launched = true;
  if (!m_Services.Open) return;
  // The page opens first, whether or not the product's file exists.
  if (OpensStartUrl(m_StartUrl)) m_Services.Open(m_StartUrl, std::wstring(), SW_SHOWMAXIMIZED);
  if (!Utils::IsExistingFile(m_ProductExe)) return;
  // beforeProduct is asked only when the product's file exists.
  if (beforeProduct && !beforeProduct()) {
    LOG_LINE(kTag, L"the product is not started: its start was called off\r\n");
    return;
  }
  m_Services.Open(m_ProductExe, std::wstring(), SW_SHOWNORMAL);
}

void InstallationRun::TrackDownloadFailure(long code, const std::wstring& text) {
  const std::wstring package = m_Pipeline->GetPackagePath();
  // Without a CheckNetwork service the result is 0, which IsNetworkUsable counts as usable.
  const Utils::NetworkCheckResult network = m_Services.CheckNetwork ? m_Services.CheckNetwork() : 0;
  const bool writable = m_Services.PackageWritable && m_Services.PackageWritable(package);
  // Free space is measured on the package's drive; 0 when unknown.
  const double freeGiB = static_cast<double>(FreeBytesOn(package)) / InstallChecks::kBytesPerGiB;
  Track(RunTask::kDownloadFailure, InstallProgress::DownloadFailureReason(code, text, freeGiB, writable, network,
                                                                          CurlConnection::LastProxyUsed()));
}

std::uint64_t InstallationRun::FreeBytesOn(const std::wstring& path) const {
  if (!m_Services.FreeBytes) return 0;
  return m_Services.FreeBytes(InstallChecks::DriveOf(path)).value_or(0);
}

void InstallationRun::Track(const wchar_t* name, const std::wstring& reason, float elapsed) const {
  // Every event carries the current A/B value; nothing is sent when TrackTask is empty.
  if (m_Services.TrackTask) m_Services.TrackTask(name, reason, elapsed, m_AbValue);
}
