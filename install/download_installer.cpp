#include "install/download_installer.h"

#include <windows.h>

#include "base/debug_log.h"
#include "download/download_codes.h"
#include "download/downloader_factory.h"
#include "install/install_codes.h"
#include "install/recorded_uninstaller.h"
#include "settings/installer_config.h"
#include "utils/directories.h"
#include "utils/path_probes.h"

namespace {

// The tags of the three callbacks begin with the tag of Start, which sets
// them up.
constexpr wchar_t kDownloadTag[] = L"CDownloadInstaller::Start::DownloadCallBack";
constexpr wchar_t kInstallTag[] = L"CDownloadInstaller::Start::InstallCallBack";
constexpr wchar_t kRemovalTag[] = L"CDownloadInstaller::Start::UnInstallCallBack";

// The package file the pipeline deleted last, whichever pipeline that was.
// Touched only from reports, which follow one another in time.
std::wstring g_LastPackagePath;

std::wstring FolderOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace

CDownloadInstaller::CDownloadInstaller(DownloadCallback listener)
    : m_Listener(std::move(listener)), m_Cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

namespace {

unsigned& EarlierRunWaitSetting() {
  static unsigned milliseconds = 15 * 60 * 1000;
  return milliseconds;
}

}  // namespace

unsigned CDownloadInstaller::EarlierRunWaitMs() { return EarlierRunWaitSetting(); }
void CDownloadInstaller::SetEarlierRunWaitForTesting(unsigned milliseconds) { EarlierRunWaitSetting() = milliseconds; }

CDownloadInstaller::~CDownloadInstaller() {
  // A wait for an earlier run's program ends first, and starts nothing.
  ::SetEvent(m_Cancel.Get());
  m_EarlierRunWait.reset();
  m_Uninstaller.reset();
  m_UninstallerCopy.Remove();
  m_Downloader.reset();
  m_Installer.reset();
  m_WorkingFolder.Remove();
}

void CDownloadInstaller::SetParams(const std::wstring& downloadUrl, const std::wstring& recordedInstallPath,
                                   const std::wstring& previousUninstaller, const InstallationOptions& options) {
  m_DownloadUrl = downloadUrl;
  m_RecordedInstallPath = recordedInstallPath;
  m_PreviousUninstaller = previousUninstaller;
  m_Options = options;
}

std::wstring CDownloadInstaller::GetPackagePath() const {
  const std::wstring folder = m_WorkingFolder.Path().empty() ? CWorkingFolder::SharedPath() : m_WorkingFolder.Path();
  return folder + InstallNames::kPackageFilePrefix + InstallNames::kPackageProductName +
         InstallNames::kPackageFileSuffix;
}

void CDownloadInstaller::Start() {
  LOG_LINE(L"CDownloadInstaller::Start", L"DL_TYPE=%d\r\n", InstallerConfig.DownloadType);
  // The package and the uninstaller's copy are downloaded, checked and run
  // in the working folder only; its path stays for the pipeline's life.
  m_Uninstaller.reset();  // an earlier removal's uninstaller ran from the folder
  const uint32_t folderError = m_WorkingFolder.Prepare();
  if (folderError != ERROR_SUCCESS) {
    const std::wstring reason = InstallText::kWorkingFolderFailed + std::to_wstring(folderError);
    if (m_Listener) m_Listener(DL_CODE_REASON, 0.0, reason.c_str());
    DownloadCallBack(DL_CODE_FAIL, InstallValue::kWorkingFolderFailed, L"");
    return;
  }
  m_PackagePath = GetPackagePath();

  // A killed run's package or uninstaller may still be running: never two
  // at once. The installing page says "正在安装中" meanwhile.
  if (m_WorkingFolder.EarlierProgram()) {
    LOG_LINE(L"CDownloadInstaller::Start", L"waiting for the earlier run's %s\r\n",
             m_WorkingFolder.EarlierImage().c_str());
    m_EarlierRunWait.reset();
    ::ResetEvent(m_Cancel.Get());
    m_EarlierRunWait = std::make_unique<Utils::Thread>(this, ThreadNames::kEarlierRun, [](void* self) -> std::uint32_t {
      static_cast<CDownloadInstaller*>(self)->WaitForEarlierRun();
      return 0;
    });
    if (m_EarlierRunWait->Start()) return;
    m_EarlierRunWait.reset();
    WaitForEarlierRun();  // no thread: on this one, as the last resort
    return;
  }
  StartPhases();
}

void CDownloadInstaller::WaitForEarlierRun() {
  const HANDLE waits[] = {m_WorkingFolder.EarlierProgram(), m_Cancel.Get()};
  const DWORD result = ::WaitForMultipleObjects(2, waits, FALSE, EarlierRunWaitMs());
  if (result == WAIT_OBJECT_0 + 1) return;  // the pipeline goes
  if (result != WAIT_OBJECT_0) {
    LOG_LINE(L"CDownloadInstaller::WaitForEarlierRun", L"still running after %u ms: %s\r\n", EarlierRunWaitMs(),
             m_WorkingFolder.EarlierImage().c_str());
    if (m_Listener) m_Listener(IST_CODE_FAIL, InstallValue::kEarlierRunStillRunning, InstallText::kEarlierRunStillRunning);
    return;
  }
  LOG_LINE(L"CDownloadInstaller::WaitForEarlierRun", L"the earlier run's program has ended\r\n");
  StartPhases();
}

void CDownloadInstaller::StartPhases() {
  const auto downloadCallback = [this](int32_t code, double value, const wchar_t* text) {
    DownloadCallBack(code, value, text);
  };
  if (!m_Downloader) {
    m_DownloadedPackage = m_PackagePath;
    m_DownloaderUrl = m_DownloadUrl;
    m_DownloaderType = InstallerConfig.DownloadType;
  } else {
    // A downloader restarts itself once per life; a new attempt gets a new
    // one. An earlier removal's thread may still start the downloader from
    // a report, so it ends first; the earlier attempt has ended, so this
    // waits only for the threads.
    m_Uninstaller.reset();
    m_Downloader.reset();
  }
  m_Downloader = CreateDownloader(m_DownloaderType, downloadCallback, m_DownloaderUrl, m_DownloadedPackage);
  if (!m_Installer) {
    m_Installer = std::make_unique<CInstaller>(
        [this](int32_t code, double value, const wchar_t* text) { InstallCallBack(code, value, text); },
        L"\"" + m_PackagePath + L"\"", m_Options);
    m_Installer->SetRunEndedHandler([this] { OnPackageEnded(); });
  }
  m_Installer->SetOptions(m_Options);

  Utils::ScopedHandle uninstaller;
  RemovalRights rights = RemovalRights::StandardUser;
  if (Utils::IsExistingFile(m_PreviousUninstaller)) {
    std::wstring rightsWhy;
    const std::wstring refusal =
        OpenRecordedUninstaller(m_PreviousUninstaller, m_RecordedInstallPath, uninstaller, rights, rightsWhy);
    if (!refusal.empty()) {
      // The record is the user's to write: an uninstaller it names outside
      // the installation is never run; this is a fresh installation then.
      LOG_LINE(L"CDownloadInstaller::Start", L"the old version is not removed: \"%s\" (recorded folder \"%s\"): %s\r\n",
               m_PreviousUninstaller.c_str(), m_RecordedInstallPath.c_str(), refusal.c_str());
    } else {
      LOG_LINE(L"CDownloadInstaller::Start", L"the old version's folder \"%s\": %s; its uninstaller runs %s\r\n",
               m_RecordedInstallPath.c_str(), rightsWhy.c_str(),
               rights == RemovalRights::Elevated ? L"elevated" : L"with a standard user's rights");
    }
  }
  if (uninstaller) {
    // The uninstaller is run from a copy, so that it can remove its own file
    // from the installation.
    m_RemovalPassed = false;
    const uint32_t copyError = m_UninstallerCopy.Make(uninstaller.Get(), m_WorkingFolder.Path());
    if (copyError != ERROR_SUCCESS) {
      const std::wstring reason = InstallText::kUninstallerCopyFailed + std::to_wstring(copyError);
      UnInstallCallBack(UNIST_CODE_FAIL, InstallValue::kUninstallerCopyFailed, reason.c_str());
      return;
    }
    std::wstring why;
    if (rights == RemovalRights::StandardUser && !LetUserRun(m_UninstallerCopy.Path(), why)) {
      LOG_LINE(L"CDownloadInstaller::Start", L"the old version is not removed: its copy cannot be run as a standard "
                                             L"user (%s)\r\n", why.c_str());
      m_Downloader->Start();
      return;
    }
    m_Uninstaller = std::make_unique<UninstallRunner>(
        [this](int32_t code, double value, const wchar_t* text) { UnInstallCallBack(code, value, text); },
        m_UninstallerCopy.Path(), FolderOf(m_PreviousUninstaller), rights);
    m_Uninstaller->Start();
  } else {
    m_Downloader->Start();
  }
}

void CDownloadInstaller::DownloadCallBack(int32_t code, double value, const wchar_t* text) {
  if (m_Listener) m_Listener(code, value, text);
  switch (code) {
    case DL_CODE_START:
      LOG_LINE(kDownloadTag, L"DL_CODE_START\r\n");
      // A new download rewrites the package file: an earlier package ending
      // now must leave it alone.
      m_PackageToDelete = false;
      Utils::CreateDirectories(m_Options.InstallFolder);  // a failure shows as a failed download
      break;
    case DL_CODE_PROGRESS:
      LOG_LINE(kDownloadTag, L"DL_CODE_PROGRESS\r\n");
      break;
    case DL_CODE_SUCCESS:
      LOG_LINE(kDownloadTag, L"DOWNLOAD_SUCCESS\r\n");
      if (m_Installer) {
        // Held from here until the package has been checked and started:
        // readers may share it, nobody may write, rename or delete it.
        m_Installer->SetHeldPackage(Utils::ScopedHandle(::CreateFileW(m_DownloadedPackage.c_str(), GENERIC_READ,
                                                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                                      FILE_ATTRIBUTE_NORMAL, nullptr)));
        m_Installer->Start();
      }
      LOG_LINE(kDownloadTag, L"DL_CODE_SUCCESS\r\n");
      break;
    case DL_CODE_FAIL:
      LOG_LINE(kDownloadTag, L"DL_CODE_FAIL\r\n");
      DeletePackages();
      break;
    case DL_CODE_RETRY:
      LOG_LINE(kDownloadTag, L"DL_CODE_RETRY\r\n");
      if (m_Downloader) m_Downloader->Start();  // on this downloader's own worker
      break;
    default:
      break;
  }
}

void CDownloadInstaller::InstallCallBack(int32_t code, double value, const wchar_t* text) {
  if (m_Listener) m_Listener(code, value, text);
  switch (code) {
    case IST_CODE_START:
      LOG_LINE(kInstallTag, L"IST_CODE_START\r\n");
      break;
    case IST_CODE_PROGRESS:
      LOG_LINE(kInstallTag, L"IST_CODE_PROGRESS\r\n");
      break;
    case IST_CODE_SUCCESS:
      LOG_LINE(kInstallTag, L"INSTALL_SUCCESS\r\n");
      DeletePackages();
      m_PackageToDelete = true;
      break;
    case IST_CODE_FAIL:
      LOG_LINE(kInstallTag, L"IST_CODE_FAIL\r\n");
      DeletePackages();
      m_PackageToDelete = true;
      break;
    default:
      break;
  }
}

void CDownloadInstaller::UnInstallCallBack(int32_t code, double value, const wchar_t* text) {
  if (m_Listener) m_Listener(code, value, text);
  switch (code) {
    case UNIST_CODE_START:
      LOG_LINE(kRemovalTag, L"UNIST_CODE_START\r\n");
      break;
    case UNIST_CODE_PROGRESS:
      LOG_LINE(kRemovalTag, L"UNIST_CODE_PROGRESS\r\n");
      break;
    case UNIST_CODE_SUCCESS:
      LOG_LINE(kRemovalTag, L"UNIST_CODE_SUCCESS\r\n");
      if (m_Installer && m_Downloader && !m_RemovalPassed.exchange(true)) m_Downloader->Start();
      break;
    case UNIST_CODE_FAIL:
      LOG_LINE(kRemovalTag, L"UNIST_CODE_FAIL\r\n");
      break;
    case UNIST_CODE_ERROR:
      LOG_LINE(kRemovalTag, L"UNIST_CODE_ERROR\r\n");
      break;
    default:
      break;
  }
}

void CDownloadInstaller::DeletePackages() {
  ::DeleteFileW(m_PackagePath.c_str());
  if (!g_LastPackagePath.empty()) ::DeleteFileW(g_LastPackagePath.c_str());
  g_LastPackagePath = m_PackagePath;
}

void CDownloadInstaller::OnPackageEnded() {
  // A verdict line arrives while the package still runs, and a running
  // program's file cannot be deleted then; now it can.
  if (m_PackageToDelete.exchange(false) && Utils::IsExistingFile(m_DownloadedPackage)) {
    ::DeleteFileW(m_DownloadedPackage.c_str());
  }
}
