#include "app/silent_install.h"

#include <objbase.h>
#include <shellapi.h>

#include <utility>

#include "app/startup.h"
#include "base/debug_log.h"
#include "download/curl_connection.h"
#include "download/download_codes.h"
#include "install/download_installer.h"
#include "install/install_checks.h"
#include "install/install_codes.h"
#include "install/install_progress.h"
#include "install/installation_record.h"
#include "settings/installer_config.h"
#include "tracking/installer_tracking.h"
#include "utils/directories.h"
#include "utils/network_check.h"
#include "utils/path_probes.h"

namespace {

constexpr int kGoingOn = -2;
// A network check result at or above this means no usable connection.
constexpr Utils::NetworkCheckResult kNetworkUnusable = 65536;

bool IsSignatureRefusal(double value) {
  return value == InstallValue::kUnsigned || value == InstallValue::kAlteredAfterSigning ||
         value == InstallValue::kUntrustedChain || value == InstallValue::kPublisherNotPinned;
}

bool IsDigestMismatch(const std::wstring& text) {
  return text == DownloadText::kDigestMismatch || text == DownloadText::kMtDigestMismatch;
}

// COM for the network check on this thread, for the length of the check.
Utils::NetworkCheckResult CheckNetworkWithCom() {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const Utils::NetworkCheckResult result = Utils::CheckNetwork();
  if (SUCCEEDED(com)) ::CoUninitialize();
  return result;
}

}  // namespace

SilentInstallation::SilentInstallation(UnattendedOptions options) : m_Options(std::move(options)) {}

SilentInstallation::~SilentInstallation() = default;

int SilentInstallation::Run() {
  int code = CheckAndStart();
  if (code == kGoingOn) code = FollowPipeline();
  // Joins the pipeline's workers: the package process has ended and the
  // downloaded package is deleted before the exit code is given.
  m_Pipeline.reset();
  LOG_LINE(L"SilentInstallation::Run", L"exit code %d\r\n", code);
  return code;
}

int SilentInstallation::CheckAndStart() {
  ReadInstallationRecord(m_RecordedPath, m_PreviousUninstaller);
  for (const wchar_t* blocking : {InstallChecks::kUninstallerCopyExe, InstallChecks::kProductExe}) {
    if (const DWORD process = InstallChecks::FindProcess(blocking)) {
      LOG_LINE(L"SilentInstallation::Run", L"%s is running (process %lu)\r\n", blocking, process);
      return App::kExitProductRunning;
    }
  }

  const InstallChecks::DefaultFolder found = InstallChecks::FindDefaultFolder(m_RecordedPath, m_PreviousUninstaller);
  // A recorded installation is installed over, as the window's "安装最新版本"
  // does, unless "/D=" names another folder.
  std::wstring folder = m_Options.Folder;
  if (folder.empty()) folder = m_RecordedPath.empty() ? found.Folder : m_RecordedPath;
  const std::optional<std::wstring> usable = InstallProgress::UsableInstallFolder(folder);
  if (!usable || !Utils::CreateDirectories(*usable)) {
    LOG_LINE(L"SilentInstallation::Run", L"invalid installation folder \"%s\"\r\n", folder.c_str());
    return App::kExitInvalidFolder;
  }
  const std::uint64_t freeBytes = InstallChecks::FreeBytesOn(*usable);
  if (static_cast<double>(freeBytes) / InstallChecks::kBytesPerGiB < InstallChecks::kRequiredFreeGiB) {
    LOG_LINE(L"SilentInstallation::Run", L"not enough free space for \"%s\": %I64u bytes\r\n", usable->c_str(),
             static_cast<unsigned long long>(freeBytes));
    return App::kExitLowSpace;
  }

  m_InstallFolder = *usable;
  const std::wstring uninstaller = SkipsRemoval(*usable, m_RecordedPath) ? std::wstring() : m_PreviousUninstaller;
  m_Pipeline = std::make_unique<CDownloadInstaller>(
      [this](std::int32_t code, double value, const wchar_t* text) { Listen(code, value, text); }, L"", L"", L"",
      true, true, true);
  m_Pipeline->SetParams(InstallerConfig.DownloadUrl, m_RecordedPath, uninstaller, *usable, true, true,
                        found.ConsoleUserIsAdmin, found.RunningAsAdmin, std::wstring());
  if (InstallerConfig.IsCheckNet) {
    const Utils::NetworkCheckResult network = CheckNetworkWithCom();
    if (network >= kNetworkUnusable) {
      LOG_LINE(L"SilentInstallation::Run", L"network check negative: %u\r\n", static_cast<unsigned>(network));
      return App::kExitNetworkCheckFailed;
    }
  }
  LOG_LINE(L"SilentInstallation::Run", L"installing into \"%s\"\r\n", usable->c_str());
  m_Pipeline->Start();
  return kGoingOn;
}

void SilentInstallation::Listen(std::int32_t code, double value, const wchar_t* text) {
  ::AcquireSRWLockExclusive(&m_QueueLock);
  m_Queue.push_back(Report{code, value, text ? std::wstring(text) : std::wstring()});
  ::ReleaseSRWLockExclusive(&m_QueueLock);
  ::WakeConditionVariable(&m_QueueChanged);
}

int SilentInstallation::FollowPipeline() {
  for (;;) {
    ::AcquireSRWLockExclusive(&m_QueueLock);
    while (m_Queue.empty()) ::SleepConditionVariableSRW(&m_QueueChanged, &m_QueueLock, INFINITE, 0);
    const Report report = std::move(m_Queue.front());
    m_Queue.pop_front();
    ::ReleaseSRWLockExclusive(&m_QueueLock);
    const int code = Handle(report);
    if (code != kGoingOn) return code;
  }
}

int SilentInstallation::Handle(const Report& report) {
  switch (report.Code) {
    case DL_CODE_START:
      if (!m_DownloaderStartedSent) {
        m_DownloaderStartedSent = true;
        m_AbValue = InstallerConfig.AbValue;
        SendTask(TrackingTask::kDownloaderStarted);
      }
      m_DownloadStartTick = ::GetTickCount();
      m_DownloadStarted = true;
      // Each attempt is judged by its own digest check.
      m_DigestMismatch = false;
      SendTask(TrackingTask::kDownloadBegins);
      break;
    case DL_CODE_SUCCESS: {
      const unsigned seconds =
          m_DownloadStarted ? InstallProgress::ElapsedSeconds(m_DownloadStartTick, ::GetTickCount()) : 0;
      SendTask(TrackingTask::kDownloadDone, std::wstring(), static_cast<float>(seconds));
      break;
    }
    case DL_CODE_FAIL: {
      const std::wstring package = m_Pipeline->GetPackagePath();
      const double freeGiB = static_cast<double>(InstallChecks::FreeBytesOn(package)) / InstallChecks::kBytesPerGiB;
      const Utils::NetworkCheckResult network = CheckNetworkWithCom();
      SendTask(TrackingTask::kDownloadFailure,
               InstallProgress::DownloadFailureReason(InstallChecks::ToCode(report.Value), report.Text, freeGiB,
                                                      InstallChecks::PackagePathWritable(package), network,
                                                      CurlConnection::LastProxyUsed()));
      LOG_LINE(L"SilentInstallation::Run", L"download failed: %d %s\r\n",
               static_cast<int>(InstallChecks::ToCode(report.Value)), report.Text.c_str());
      return m_DigestMismatch ? App::kExitPackageRejected : App::kExitDownloadFailed;
    }
    case DL_CODE_REASON:
      m_DigestMismatch = m_DigestMismatch || IsDigestMismatch(report.Text);
      SendTask(TrackingTask::kDownloadFailure,
               InstallProgress::FailureReason(InstallChecks::ToCode(report.Value), report.Text));
      break;
    case IST_CODE_START:
      WriteSetIni(m_InstallFolder);
      break;
    case IST_CODE_SUCCESS:
      SendTask(TrackingTask::kInstalled);
      Finish();
      return App::kExitOk;
    case IST_CODE_FAIL:
      SendTask(TrackingTask::kInstallFailure,
               InstallProgress::FailureReason(InstallChecks::ToCode(report.Value), report.Text));
      LOG_LINE(L"SilentInstallation::Run", L"installation failed: %d %s\r\n",
               static_cast<int>(InstallChecks::ToCode(report.Value)), report.Text.c_str());
      return IsSignatureRefusal(report.Value) ? App::kExitPackageRejected : App::kExitPackageFailed;
    case IST_INFO_INST_PATH:
      m_InstallFolder = report.Text;
      break;
    case IST_INFO_EXE_PATH:
      m_ProductExe = report.Text;
      break;
    case IST_INFO_UNINST_EP:
      m_ReportedUninstallEntry = report.Text;
      break;
    case IST_INFO_START_URL:
      m_StartUrl = report.Text;
      break;
    case IST_INFO_STARTUP_STYLE:
      m_StartupStyle = static_cast<int>(InstallChecks::ToCode(report.Value));
      break;
    case IST_INFO_MESSAGE:
      LOG_LINE(L"SilentInstallation::Run", L"message of the package: %s\r\n", report.Text.c_str());
      break;
    case UNIST_CODE_FAIL:
    case UNIST_CODE_ERROR:
      LOG_LINE(L"SilentInstallation::Run", L"removal of the installed version failed: %d %s\r\n",
               static_cast<int>(InstallChecks::ToCode(report.Value)), report.Text.c_str());
      return App::kExitRemovalFailed;
    default:
      break;
  }
  return kGoingOn;
}

void SilentInstallation::Finish() {
  WriteInstallationRecord(m_InstallFolder, m_ReportedUninstallEntry);
  WriteSetIni(m_InstallFolder);
  // "AutoStartup" starts the product only when the caller asked for it: an
  // unattended installation must not leave a program running unasked.
  if (m_StartupStyle != 1 || !m_Options.Launch) return;
  if (m_StartUrl.size() > 5) ::ShellExecuteW(nullptr, L"open", m_StartUrl.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  if (Utils::IsExistingFile(m_ProductExe))
    ::ShellExecuteW(nullptr, L"open", m_ProductExe.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SilentInstallation::SendTask(const wchar_t* name, const std::wstring& reason, float elapsed) {
  TrackTaskEvent(name, reason.c_str(), elapsed, {{L"AB", m_AbValue}});
}
