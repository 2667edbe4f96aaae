// The main window's side of an installation run: the pipeline's reports,
// posted to the window and handled here one at a time on the UI thread, turned
// into progress, tracking events, dialogs, the finish and the start of the
// product.
#include <windows.h>

#include <utility>

#include "settings/installer_config.h"
#include "tracking/installer_tracking.h"
#include "download/curl_connection.h"
#include "download/download_codes.h"
#include "install/install_checks.h"
#include "install/install_codes.h"
#include "install/installation_record.h"
#include "ui/main_wnd.h"
#include "ui/main_wnd_constants.h"
#include "ui/message_box_wnd.h"
#include "uiframework/label.h"
#include "uiframework/progress.h"
#include "uiframework/resource_archive.h"
#include "utils/message_pump.h"
#include "utils/path_probes.h"

using namespace MainWndNames;
using namespace MainWndText;

namespace {

// A delay reported by the package: anything that is not a number of
// milliseconds an unsigned 32-bit timer can hold is clamped into it.
std::uint32_t ToDelay(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

using InstallChecks::ToCode;

}  // namespace

void CMainWnd::HandlePipelineEvent(const PipelineEventRecord& record) {
  switch (record.Code) {
    case DL_CODE_START:
      if (!m_DownloaderStartedSent) {
        m_DownloaderStartedSent = true;
        m_AbValue = InstallerConfig.AbValue;
        SendTask(TrackingTask::kDownloaderStarted);
      }
      m_DownloadStartTick = m_Services.TickCount();
      m_DownloadStarted = true;
      SendTask(TrackingTask::kDownloadBegins);
      break;
    case DL_CODE_PROGRESS:
      DisplayProgress(InstallProgress::DownloadPercent(record.Value, InstallerConfig.DownloadScale));
      break;
    case DL_CODE_SUCCESS: {
      const unsigned seconds =
          m_DownloadStarted ? InstallProgress::ElapsedSeconds(m_DownloadStartTick, m_Services.TickCount()) : 0;
      SendTask(TrackingTask::kDownloadDone, std::wstring(), static_cast<float>(seconds));
      break;
    }
    case DL_CODE_FAIL:
      ReportDownloadFailure(record);
      OnDownloadFailureDialog();
      break;
    case DL_CODE_REASON:
      ReportFailureReason(record, FailureKind::Download);
      break;
    case IST_CODE_START:
      WriteSetIni(m_InstallFolder);
      break;
    case IST_CODE_PROGRESS:
      OnInstallProgress(record.Value);
      break;
    case IST_CODE_SUCCESS:
      OnInstallSuccess();
      break;
    case IST_CODE_FAIL:
      OnInstallFailure(record);
      break;
    case IST_INFO_INST_PATH:
      m_InstallFolder = record.Text;
      break;
    case IST_INFO_EXE_PATH:
      m_ProductExe = record.Text;
      break;
    case IST_INFO_UNINST_EP:
      m_ReportedUninstallEntry = record.Text;
      break;
    case IST_INFO_START_URL:
      m_StartUrl = record.Text;
      break;
    case IST_INFO_STARTUP_STYLE:
      m_StartupStyle = static_cast<int>(ToCode(record.Value));
      break;
    case IST_INFO_TOP_DETENTION:
      m_TopShowDelay = ToDelay(record.Value);
      break;
    case IST_INFO_CLOSE_DETENTION:
      m_FinishCloseDelay = ToDelay(record.Value);
      break;
    case IST_INFO_MESSAGE:
      ShowDialog(kMessageBox1, record.Text, std::wstring(kMessageCaption));
      break;
    case UNIST_CODE_FAIL:
    case UNIST_CODE_ERROR:
      OnRemovalFailure();
      break;
    default:
      break;
  }
}

void CMainWnd::DisplayProgress(int percent) {
  const bool longDownload =
      m_DownloadStarted && InstallProgress::ElapsedSeconds(m_DownloadStartTick, m_Services.TickCount()) >
                               InstallProgress::kPatienceSeconds;
  if (m_ProgressLb)
    m_ProgressLb->SetText(InstallProgress::ProgressText(m_ProgressLb->GetUserData(), percent, longDownload));
  if (m_InstallPrg) m_InstallPrg->SetValue(percent);
}

void CMainWnd::OnInstallProgress(double value) {
  DisplayProgress(m_PackageProgress.Advance(value, InstallerConfig.DownloadScale));
}

void CMainWnd::OnInstallSuccess() {
  SendTask(TrackingTask::kInstalled);
  if (m_InstallPrg) {
    m_InstallPrg->SetValue(100);
    const std::wstring& folder = SkinUI::GetResourceFolder();
    if (!folder.empty()) {
      std::wstring image = folder;
      if (image.back() != L'\\') image += L'\\';
      image += kFinishedBarImage;
      if (Utils::IsExistingFile(image)) {
        m_InstallPrg->SetForeImage(image);
        m_InstallPrg->Invalidate();
      }
    }
  }
  if (m_SoftNameLbl) {
    m_SoftNameLbl->SetText(kTitle);
    m_SoftNameLbl->SetVisible(true);
  }
  SelectPage(kPageFinished);
  FinishInstallation();
}

void CMainWnd::FinishInstallation() {
  WriteInstallationRecord(m_InstallFolder, m_ReportedUninstallEntry, m_Services.RecordKey);
  WriteSetIni(m_InstallFolder);
  if (m_StartupStyle == 1) LaunchProduct();
  SkinUI::CControlUI* root = Host().GetRoot();
  if (!root) return;
  if (m_TopShowDelay != 0) root->SetTimer(kTopShowTimer, m_TopShowDelay);
  if (m_FinishCloseDelay != 0) root->SetTimer(kFinishCloseTimer, m_FinishCloseDelay);
}

void CMainWnd::LaunchProduct() {
  if (m_StartUrl.size() > 5) m_Services.Open(m_StartUrl, std::wstring(), SW_SHOWMAXIMIZED);
  if (Utils::IsExistingFile(m_ProductExe)) {
    // Lets the finished page paint before the product takes the screen.
    Utils::PumpMessages(m_Hwnd);
    m_Services.Open(m_ProductExe, std::wstring(), SW_SHOWNORMAL);
  }
}

void CMainWnd::OnInstallFailure(const PipelineEventRecord& record) {
  ReportFailureReason(record, FailureKind::Installation);
  ShowDialog(kMessageBox2, record.Text.empty() ? std::wstring(kInstallFailed) : record.Text,
             std::wstring(kHintCaption));
  if (m_InstallPrg && m_InstallPrg->GetValue() >= 70) {
    if (m_ProgressLb) m_ProgressLb->SetText(kProgressReset);
    m_InstallPrg->SetValue(0);
  }
  SelectPage(kPageWelcome);
}

void CMainWnd::OnDownloadFailureDialog() {
  bool retrying = false;
  switch (ShowDialog(kNetworkTip)) {
    case CMessageBoxWnd::kCancel:  // "稍后再试"
      if (m_InstalledBefore) CloseWindow();
      break;
    case CMessageBoxWnd::kOk:  // "重新安装"
      if (m_PreviousPage == kPageWelcome) {
        retrying = BeginInstallation(DefaultInstallFolder(), true, true);
      } else if (m_PreviousPage == kPageCustom) {
        retrying = BeginInstallation(ChosenInstallFolder(), IsChecked(m_CreateDesktopCb),
                                     IsChecked(m_CreateQuickLaunchCb));
      }
      break;
    default:
      break;
  }
  // A retry that was handed on stays on the installing page while it runs
  // (or while its network check decides); the welcome page must not offer
  // a second start of a pipeline that is busy.
  if (!retrying) SelectPage(m_PreviousPage);
}

void CMainWnd::OnRemovalFailure() {
  ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
  SelectPage(m_PreviousPage);
  if (m_InstalledBefore) CloseWindow();
}

void CMainWnd::ReportDownloadFailure(const PipelineEventRecord& record) {
  const std::wstring package = m_Pipeline ? m_Pipeline->GetPackagePath() : std::wstring();
  const Utils::NetworkCheckResult network = m_Services.CheckNetwork ? m_Services.CheckNetwork() : 0;
  const bool writable = InstallChecks::PackagePathWritable(package);
  const double freeGiB = static_cast<double>(FreeBytesOn(package)) / kBytesPerGiB;
  SendTask(TrackingTask::kDownloadFailure,
           InstallProgress::DownloadFailureReason(ToCode(record.Value), record.Text, freeGiB, writable, network,
                                                  CurlConnection::LastProxyUsed()));
}

void CMainWnd::ReportFailureReason(const PipelineEventRecord& record, FailureKind kind) {
  SendTask(kind == FailureKind::Download ? TrackingTask::kDownloadFailure : TrackingTask::kInstallFailure,
           InstallProgress::FailureReason(ToCode(record.Value), record.Text));
}
