#pragma once
// CMainWnd: the installer's main window and the owner of the installation run.
// Four pages of "MainWnd.xml" (welcome, custom settings, installing,
// finished); it checks the chosen folder, the running product and the
// network, hands the run to its CDownloadInstaller and turns the pipeline's
// reports (posted to it as PipelineEventRecords) into progress, dialogs and
// the finish. UI thread only, except the pipeline listener and the network
// check, which only post to the window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/product_identity.h"
#include "base/thread.h"
#include "install/download_installer.h"
#include "install/install_progress.h"
#include "ui/pipeline_event.h"
#include "ui/skin_frame.h"
#include "utils/network_check.h"

namespace SkinUI {
class CButtonUI;
class CCheckBoxUI;
class CComboUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class CProgressUI;
class CTabLayoutUI;
}  // namespace SkinUI

// What the window asks of the system, replaceable so that tests can drive a
// real window without real processes, disks, dialogs or downloads.
struct MainWndServices {
  // Id of the first process with this executable file name, or 0.
  std::function<DWORD(const std::wstring& exeName)> FindProcess;
  // Bytes available to this user on the volume of the folder; null when unknown.
  std::function<std::optional<std::uint64_t>(const std::wstring& folder)> FreeBytes;
  // Opens a file or URL with the verb "open".
  std::function<void(const std::wstring& file, const std::wstring& folder, int showCommand)> Open;
  // Millisecond tick count.
  std::function<std::uint32_t()> TickCount;
  // A modal dialog over owner; returns the dialog's result (0, 1 or 2).
  std::function<int(HWND owner, const std::wstring& layout, std::optional<std::wstring> text,
                    std::optional<std::wstring> caption)>
      ShowDialog;
  // Runs on the network-check worker, with COM initialised there.
  std::function<Utils::NetworkCheckResult()> CheckNetwork;
  // Starts the run of the pipeline (CDownloadInstaller::Start).
  std::function<void(CDownloadInstaller& pipeline)> StartPipeline;
  // Key of the installation record under HKEY_CURRENT_USER.
  std::wstring RecordKey = Product::kRegistryKey;

  // The real ones.
  static MainWndServices System();
};

class CMainWnd : public SkinUI::CSkinFrame {
 public:
  explicit CMainWnd(MainWndServices services = MainWndServices::System());
  ~CMainWnd() override;

  // The run's folder questions.
  std::wstring DefaultInstallFolder();
  std::wstring ChosenInstallFolder();
  bool IsDefaultInstallFolder(const std::wstring& folder);

  // Checks and hands the run on (to the network check or straight to the
  // pipeline); false when it was refused.
  bool BeginInstallation(const std::wstring& folder, bool desktopShortcut, bool quickLaunchShortcut);
  void StartNetworkCheck();

  // The pipeline's reports, one at a time in posting order.
  void HandlePipelineEvent(const PipelineEventRecord& record);
  void DisplayProgress(int percent);
  void FinishInstallation();
  void LaunchProduct();
  void ReportDownloadFailure(const PipelineEventRecord& record);
  enum class FailureKind { Download, Installation };
  void ReportFailureReason(const PipelineEventRecord& record, FailureKind kind);

  // State the tests and the start-up read.
  int PreviousPage() const { return m_PreviousPage; }
  bool InstalledBefore() const { return m_InstalledBefore; }
  const std::wstring& InstallFolder() const { return m_InstallFolder; }
  const std::wstring& ProductExecutable() const { return m_ProductExe; }
  const std::wstring& StartUrl() const { return m_StartUrl; }
  int StartupStyle() const { return m_StartupStyle; }
  std::uint32_t TopShowDelay() const { return m_TopShowDelay; }
  std::uint32_t FinishCloseDelay() const { return m_FinishCloseDelay; }
  double FakeInstallProgress() const { return m_PackageProgress.Fraction(); }
  CDownloadInstaller* Pipeline() const { return m_Pipeline.get(); }

 protected:
  void InitWindow() override;
  void OnDpiChanged(int dpi) override;
  void Notify(SkinUI::Notification& notification) override;
  // The layout's animation controls ("SequenceLabel", "SequenceButton").
  SkinUI::CControlUI* CreateControl(const std::wstring& tag) override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FindControls();
  void FitTitleLabels();
  void ApplyLanguage(int index);
  void FitLabelToText(const wchar_t* name);
  std::wstring PackageLanguageCode() const;
  // The prompts of a start over a recorded installation; false when the
  // window is to close.
  void PromptInstalledBefore();

  void OnClick(SkinUI::Notification& notification);
  void OnSelectChanged(SkinUI::Notification& notification);
  void OnTabSelect();
  void OnCheckNet(WPARAM result);
  void OnInstallDecision(WPARAM proceed);
  void OnTimer(SkinUI::Notification& notification);
  void OnDownloaderStartedMessage();

  void OnInstallProgress(double value);
  void OnInstallSuccess();
  void OnInstallFailure(const PipelineEventRecord& record);
  void OnDownloadFailureDialog();
  void OnRemovalFailure();

  // Sends the "install" decision synchronously (0: refused, 1: go on).
  void SendInstallDecision(WPARAM proceed);
  int ShowDialog(const wchar_t* layout, std::optional<std::wstring> text = std::nullopt,
                 std::optional<std::wstring> caption = std::nullopt);
  void RefuseStart(const std::wstring& text);
  void CloseWindow();
  void SelectPage(int page);
  int CurrentPage() const;
  bool IsChecked(SkinUI::CCheckBoxUI* box) const;
  std::wstring LowSpaceText() const;
  // Bytes free to this user on the folder's drive; 0 when unknown.
  std::uint64_t FreeBytesOn(const std::wstring& folder) const;
  void SendTask(const wchar_t* name, const std::wstring& reason = std::wstring(), float elapsed = 0.0f);
  void SendClick(const wchar_t* name);
  // Drops the reports still queued for the window when it goes away.
  void DiscardQueuedEvents();

  MainWndServices m_Services;
  std::unique_ptr<CDownloadInstaller> m_Pipeline;
  std::unique_ptr<Utils::Thread> m_NetworkCheck;

  // Controls; null when the layout lacks them.
  SkinUI::CControlUI* m_WinCtn = nullptr;
  SkinUI::CTabLayoutUI* m_TitleTab = nullptr;
  SkinUI::CTabLayoutUI* m_MainTab = nullptr;
  SkinUI::CButtonUI* m_DefaultInstallBtn = nullptr;
  SkinUI::CButtonUI* m_CustomInstallBtn = nullptr;
  SkinUI::CButtonUI* m_CustomBtn = nullptr;
  SkinUI::CCheckBoxUI* m_TreatyBtn = nullptr;
  SkinUI::CButtonUI* m_BackBtn = nullptr;
  SkinUI::CCheckBoxUI* m_TreatyCb = nullptr;
  SkinUI::CButtonUI* m_ChDirBtn = nullptr;
  SkinUI::CEditUI* m_InstallDirEdit = nullptr;
  SkinUI::CButtonUI* m_OpenProductBtn = nullptr;
  SkinUI::CControlUI* m_TitleGrpCtn = nullptr;
  SkinUI::CLabelUI* m_ProgressLb = nullptr;
  SkinUI::CCheckBoxUI* m_CreateDesktopCb = nullptr;
  SkinUI::CCheckBoxUI* m_CreateQuickLaunchCb = nullptr;
  SkinUI::CControlUI* m_ProgressAnimation = nullptr;
  SkinUI::CProgressUI* m_InstallPrg = nullptr;
  SkinUI::CControlUI* m_TipLbl = nullptr;
  SkinUI::CControlUI* m_FinishedLbl = nullptr;
  SkinUI::CLabelUI* m_SoftNameLbl = nullptr;
  SkinUI::CControlUI* m_InstallLogo = nullptr;
  SkinUI::CComboUI* m_LanguageCombo = nullptr;

  bool m_InstalledBefore = false;
  std::wstring m_RecordedPath;
  std::wstring m_PreviousUninstaller;
  bool m_ConsoleUserIsAdmin = false;
  bool m_RunningAsAdmin = false;
  std::wstring m_InstallFolder;
  std::wstring m_ProductExe;
  std::wstring m_ReportedUninstallEntry;
  std::wstring m_StartUrl;
  int m_StartupStyle = 0;
  std::uint32_t m_TopShowDelay = 3000;
  std::uint32_t m_FinishCloseDelay = 0xFFFFFFFFu;
  std::uint32_t m_DownloadStartTick = 0;
  bool m_DownloadStarted = false;
  InstallProgress::PackageProgress m_PackageProgress;
  int m_PreviousPage = 0;
  std::wstring m_AbValue = L"IN";
  bool m_DownloaderStartedSent = false;
  bool m_FirstPaintLogged = false;
};
