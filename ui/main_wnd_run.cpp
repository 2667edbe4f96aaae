// The main window's side of an installation run: what the run makes of each
// pipeline report, shown as progress, dialogs, the finished page and the
// retry, one report at a time on the UI thread.
#include <windows.h>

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

void CMainWnd::HandlePipelineEvent(const PipelineEventRecord& record) {
  const RunStep step = m_Run->Handle(record);
  switch (step.What) {
    case RunStep::Kind::Progress:
      DisplayProgress(step.Percent);
      break;
    case RunStep::Kind::Message:
      ShowDialog(kMessageBox1, step.Text, std::wstring(kMessageCaption));
      break;
    case RunStep::Kind::Succeeded:
      OnInstallSuccess();
      break;
    case RunStep::Kind::Failed:
      if (step.Phase == RunPhase::Download) {
        OnDownloadFailureDialog();
      } else if (step.Phase == RunPhase::Package) {
        OnInstallFailure(step);
      } else {
        OnRemovalFailure();
      }
      break;
    case RunStep::Kind::Nothing:
      break;
  }
}

void CMainWnd::DisplayProgress(int percent) {
  if (m_ProgressLb)
    m_ProgressLb->SetText(InstallProgress::ProgressText(m_ProgressLb->GetUserData(), percent, m_Run->LongDownload()));
  if (m_InstallPrg) m_InstallPrg->SetValue(percent);
}

void CMainWnd::OnInstallSuccess() {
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
  // The run has written the record and "set.ini".
  if (m_Run->LaunchesNow()) LaunchProduct();
  SkinUI::CControlUI* root = Host().GetRoot();
  if (!root) return;
  if (m_Run->TopShowDelay() != 0) root->SetTimer(kTopShowTimer, m_Run->TopShowDelay());
  if (m_Run->FinishCloseDelay() != 0) root->SetTimer(kFinishCloseTimer, m_Run->FinishCloseDelay());
}

void CMainWnd::LaunchProduct() {
  // Lets the finished page paint before the product takes the screen; a
  // window closed meanwhile starts nothing more.
  m_Run->LaunchProduct([this] { return Utils::PumpMessages(m_Hwnd) && ::IsWindow(m_Hwnd); });
}

void CMainWnd::OnInstallFailure(const RunStep& step) {
  ShowDialog(kMessageBox2, step.Text.empty() ? std::wstring(kInstallFailed) : step.Text, std::wstring(kHintCaption));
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
      if (m_Run->InstalledBefore()) CloseWindow();
      break;
    case CMessageBoxWnd::kOk:  // "重新安装": the failed run's own options again
      retrying = BeginInstallation(m_Run->PreparedOptions());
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
  if (m_Run->InstalledBefore()) CloseWindow();
}
