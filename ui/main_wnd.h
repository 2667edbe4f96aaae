#pragma once
// CMainWnd: the installer's main window and the owner of the installation run.
// Four pages of "MainWnd.xml" (welcome, custom settings, installing,
// finished) over one InstallationRun, which makes the checks, drives the
// pipeline and keeps the run's state; the window adds the pages, dialogs,
// progress, the network check's worker and the retry. The pipeline's reports
// wait in the run's queue, each announced to the window as message 2024. UI
// thread only, except the pipeline listener and the network check, which only
// post to the window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/thread.h"
#include "install/installation_run.h"
#include "ui/skin_frame.h"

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
// real window without real processes, disks, dialogs, downloads or tracking.
struct MainWndServices {
  // Everything the installation run asks (processes, space, folders,
  // network, clock, record, opening files, the pipeline's start, task events).
  RunServices Run;
  // A modal dialog over owner; returns the dialog's result (0, 1 or 2).
  std::function<int(HWND owner, const std::wstring& layout, std::optional<std::wstring> text,
                    std::optional<std::wstring> caption)>
      ShowDialog;
  // The user's steps: a click event by name, and the view event of the
  // installing page, each with the A/B group. Empty: not tracked.
  std::function<void(const std::wstring& name, const std::wstring& ab)> TrackClick;
  std::function<void(const std::wstring& ab)> TrackView;

  // The real system and dialogs; the executable adds tracking.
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
  // pipeline); false when it was refused, or ignored because the run says a
  // start or a run is under way.
  bool BeginInstallation(const std::wstring& folder, bool desktopShortcut, bool quickLaunchShortcut);
  bool BeginInstallation(InstallationOptions choice);
  void StartNetworkCheck();

  // The pipeline's reports, one at a time in posting order.
  void HandlePipelineEvent(const PipelineEventRecord& record);
  void DisplayProgress(int percent);
  void LaunchProduct();

  // State the tests and the start-up read.
  int PreviousPage() const { return m_PreviousPage; }
  bool InstalledBefore() const { return m_Run && m_Run->InstalledBefore(); }
  const std::wstring& InstallFolder() const { return m_Run->InstallFolder(); }
  InstallationRun& Run() { return *m_Run; }
  // The pipeline's listener: what a worker calls to post a report here.
  const DownloadCallback& PipelineListener() const { return m_Run->Listener(); }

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

  void OnInstallSuccess();
  void OnInstallFailure(const RunStep& step);
  void OnDownloadFailureDialog();
  void OnRemovalFailure();
  // Shows why a start was refused and ends the attempt; the run counts the
  // attempt as under way until this returns.
  void OnStartRefused(StartRefusal refusal);
  void EnableInstallButtons(bool enabled);

  // Sends the "install" decision synchronously (0: refused, 1: go on).
  void SendInstallDecision(WPARAM proceed);
  int ShowDialog(const wchar_t* layout, std::optional<std::wstring> text = std::nullopt,
                 std::optional<std::wstring> caption = std::nullopt);
  void CloseWindow();
  void SelectPage(int page);
  int CurrentPage() const;
  bool IsChecked(SkinUI::CCheckBoxUI* box) const;
  std::wstring LowSpaceText() const;
  void SendClick(const wchar_t* name);
  void OnPipelineMessage(LPARAM lParam);

  MainWndServices m_Services;
  std::unique_ptr<InstallationRun> m_Run;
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

  int m_PreviousPage = 0;
  // "立即体验" was pressed: the product starts once, whatever else is clicked.
  bool m_ProductRequested = false;
  bool m_FirstPaintLogged = false;
};
