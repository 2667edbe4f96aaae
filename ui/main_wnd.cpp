#include "ui/main_wnd.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <utility>

#include "utils/hard_disk_manager.h"
#include "settings/installer_config.h"
#include "tracking/installer_tracking.h"
#include "install/installation_record.h"
#include "ui/frame_sequence.h"
#include "ui/language.h"
#include "ui/main_wnd_constants.h"
#include "ui/message_box_wnd.h"
#include "ui/sequence_controls.h"
#include "ui/skin_archive_factory.h"
#include "uiframework/button.h"
#include "uiframework/check_box.h"
#include "uiframework/combo.h"
#include "uiframework/container.h"
#include "uiframework/edit.h"
#include "uiframework/language_table.h"
#include "uiframework/label.h"
#include "uiframework/progress.h"
#include "uiframework/skin_constants.h"
#include "utils/directories.h"
#include "utils/path_probes.h"
#include "base/debug_log.h"
#include "base/process_clock.h"
#include "base/text_convert.h"

using namespace MainWndNames;
using namespace MainWndText;

namespace {

constexpr UINT kBrowseNewDialogStyle = 0x40;
constexpr DWORD kCloseRequest = 1;

template <typename T>
T* As(SkinUI::CControlUI* control, const wchar_t* kind) {
  return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
}

}  // namespace

MainWndServices MainWndServices::System() {
  MainWndServices services;
  services.FindProcess = &InstallChecks::FindProcess;
  services.FreeBytes = [](const std::wstring& folder) -> std::optional<std::uint64_t> {
    Utils::HardDiskManager disk;
    if (!disk.CheckFreeSpace(folder)) return std::nullopt;
    return disk.AvailableBytes();
  };
  services.Open = [](const std::wstring& file, const std::wstring& folder, int showCommand) {
    ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), showCommand);
  };
  services.TickCount = [] { return static_cast<std::uint32_t>(::GetTickCount()); };
  services.ShowDialog = [](HWND owner, const std::wstring& layout, std::optional<std::wstring> text,
                           std::optional<std::wstring> caption) {
    return CMessageBoxWnd::ShowModalMessage(owner, SkinUI::WindowDescriptor::ForLayout(layout), std::move(text),
                                            std::move(caption));
  };
  services.CheckNetwork = &Utils::CheckNetwork;
  services.StartPipeline = [](CDownloadInstaller& pipeline) { pipeline.Start(); };
  return services;
}

CMainWnd::CMainWnd(MainWndServices services)
    : SkinUI::CSkinFrame(SkinUI::WindowDescriptor::ForLayout(kLayout)),
      m_Services(std::move(services)),
      m_StartUrl(kProductPageUrl) {}

CMainWnd::~CMainWnd() {
  // The window goes first, so that no report can be queued for it any more:
  // the pipeline's workers still running post into the void (and their
  // records are freed there) until the pipeline has joined them.
  if (m_Hwnd && ::IsWindow(m_Hwnd)) ::DestroyWindow(m_Hwnd);
  if (m_NetworkCheck) m_NetworkCheck->Join();
  m_NetworkCheck.reset();
  m_Pipeline.reset();
}

void CMainWnd::InitWindow() {
  SkinUI::CSkinFrame::InitWindow();
  LONG_PTR style = ::GetWindowLongPtrW(m_Hwnd, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_MAXIMIZEBOX);
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  ::SetWindowLongPtrW(m_Hwnd, GWL_STYLE, style);
  ::SetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));

  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Shared icons belong to the system; nothing to free.
  if (HANDLE big = ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                ::GetSystemMetrics(SM_CYICON), LR_SHARED))
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HANDLE small = ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  FindControls();
  if (m_LanguageCombo) {
    m_LanguageCombo->SelectItem(InstallerConfig.LanguageIndex, false, true);
    ApplyLanguage(InstallerConfig.LanguageIndex);
  }
  FitTitleLabels();

  m_Pipeline = std::make_unique<CDownloadInstaller>(MakePipelineListener(m_Hwnd), L"", L"", L"", true, true, true);

  ReadInstallationRecord(m_RecordedPath, m_PreviousUninstaller, m_Services.RecordKey);
  m_InstalledBefore = !m_RecordedPath.empty();

  if (m_InstallDirEdit) m_InstallDirEdit->SetText(DefaultInstallFolder());
  CenterWindow();

  if (m_InstalledBefore) PromptInstalledBefore();
}

void CMainWnd::FindControls() {
  m_WinCtn = FindControl(kWinCtn);
  m_TitleTab = As<SkinUI::CTabLayoutUI>(FindControl(kTitleTab), L"TabLayout");
  m_MainTab = As<SkinUI::CTabLayoutUI>(FindControl(kMainTab), L"TabLayout");
  m_DefaultInstallBtn = As<SkinUI::CButtonUI>(FindControl(kDefaultInstallBtn), L"Button");
  m_CustomInstallBtn = As<SkinUI::CButtonUI>(FindControl(kCustomInstallBtn), L"Button");
  m_CustomBtn = As<SkinUI::CButtonUI>(FindControl(kCustomBtn), L"Button");
  m_TreatyBtn = As<SkinUI::CCheckBoxUI>(FindControl(kTreatyBtn), L"CheckBox");
  m_BackBtn = As<SkinUI::CButtonUI>(FindControl(kBackBtn), L"Button");
  m_TreatyCb = As<SkinUI::CCheckBoxUI>(FindControl(kTreatyCb), L"CheckBox");
  m_ChDirBtn = As<SkinUI::CButtonUI>(FindControl(kChDirBtn), L"Button");
  m_InstallDirEdit = As<SkinUI::CEditUI>(FindControl(kInstallDirEdit), L"Edit");
  m_OpenProductBtn = As<SkinUI::CButtonUI>(FindControl(kOpenProductBtn), L"Button");
  m_TitleGrpCtn = FindControl(kTitleGrpCtn);
  m_ProgressLb = As<SkinUI::CLabelUI>(FindControl(kProgressLb), L"Label");
  m_CreateDesktopCb = As<SkinUI::CCheckBoxUI>(FindControl(kCreateDesktopCb), L"CheckBox");
  m_CreateQuickLaunchCb = As<SkinUI::CCheckBoxUI>(FindControl(kCreateQuickLaunchCb), L"CheckBox");
  m_ProgressAnimation = FindControl(kProgressAnimation);
  m_InstallPrg = As<SkinUI::CProgressUI>(FindControl(kInstallPrg), L"Progress");
  m_TipLbl = FindControl(kTipLbl);
  m_FinishedLbl = FindControl(kFinishedLbl);
  m_SoftNameLbl = As<SkinUI::CLabelUI>(FindControl(kSoftNameLbl), L"Label");
  m_InstallLogo = FindControl(kInstallLogo);
  m_LanguageCombo = As<SkinUI::CComboUI>(FindControl(kLanguageCombo), L"Combo");
}

void CMainWnd::OnDpiChanged(int) {
  // Text does not scale exactly with the font size: measure again.
  FitTitleLabels();
  for (const wchar_t* name : kFittedLabels) FitLabelToText(name);
}

void CMainWnd::FitTitleLabels() {
  std::vector<SkinUI::CLabelUI*> labels{m_SoftNameLbl};
  for (const wchar_t* name : kTitleLabels) labels.push_back(As<SkinUI::CLabelUI>(FindControl(name), L"Label"));
  for (SkinUI::CLabelUI* label : labels) {
    if (!label) continue;
    label->SetFixedWidth(label->MeasureText(kTitle).cx);
    label->SetText(kTitle);
  }
}

void CMainWnd::ApplyLanguage(int index) {
  SkinUI::LoadLanguage(index, std::string());
  Host().NeedUpdate();
  Host().InvalidateAll();
  for (const wchar_t* name : kFittedLabels) FitLabelToText(name);
}

void CMainWnd::FitLabelToText(const wchar_t* name) {
  SkinUI::CLabelUI* label = As<SkinUI::CLabelUI>(FindControl(name), L"Label");
  if (!label) return;
  label->SetFixedWidth(label->MeasureText().cx + label->GetTextPadding().left);
}

std::wstring CMainWnd::PackageLanguageCode() const {
  if (!m_LanguageCombo) return std::wstring();
  const int index = m_LanguageCombo->GetCurSel();
  const auto& list = SkinUI::LanguageList();
  if (index < 0 || index >= static_cast<int>(list.size())) return std::wstring();
  return Utils::MultiByteToWide(list[static_cast<size_t>(index)], CP_ACP);
}

void CMainWnd::PromptInstalledBefore() {
  const int language = SkinUI::ReadInstalledLanguage(m_RecordedPath, &Host());
  if (m_LanguageCombo) m_LanguageCombo->SelectItem(language, false, true);

  if (m_Services.FindProcess(kProductExe) != 0) {
    ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
    CloseWindow();
    return;
  }
  switch (ShowDialog(kInstalledPathTip)) {
    case CMessageBoxWnd::kCancel:  // "打开软件"
      m_Services.Open(m_RecordedPath + L"\\" + kProductExe, m_RecordedPath, SW_SHOWNORMAL);
      CloseWindow();
      break;
    case CMessageBoxWnd::kOk:  // "安装最新版本"
      BeginInstallation(m_RecordedPath, true, true);
      break;
    default:
      CloseWindow();
      break;
  }
}

std::wstring CMainWnd::DefaultInstallFolder() {
  InstallChecks::DefaultFolder found = InstallChecks::FindDefaultFolder(m_RecordedPath, m_PreviousUninstaller);
  m_ConsoleUserIsAdmin = found.ConsoleUserIsAdmin;
  m_RunningAsAdmin = found.RunningAsAdmin;
  return std::move(found.Folder);
}

bool CMainWnd::IsDefaultInstallFolder(const std::wstring& folder) {
  const std::wstring defaultFolder = DefaultInstallFolder();
  wchar_t relative[MAX_PATH] = {};
  if (!::PathRelativePathToW(relative, defaultFolder.c_str(), FILE_ATTRIBUTE_DIRECTORY, folder.c_str(),
                             FILE_ATTRIBUTE_DIRECTORY))
    return false;
  return std::wstring(relative) == L".";
}

std::wstring CMainWnd::ChosenInstallFolder() {
  const std::wstring text = m_InstallDirEdit ? m_InstallDirEdit->GetText() : std::wstring();
  if (IsDefaultInstallFolder(text)) return DefaultInstallFolder();
  return InstallProgress::ComposeChosenFolder(text, kProductFolder);
}

bool CMainWnd::BeginInstallation(const std::wstring& folder, bool desktopShortcut, bool quickLaunchShortcut) {
  if (m_Services.FindProcess(kUninstallerCopyExe) != 0) {
    ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
    if (m_InstalledBefore) CloseWindow();
    return false;
  }
  if (m_Services.FindProcess(kProductExe) != 0) {
    ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
    CloseWindow();
    return false;
  }
  if (m_CustomInstallBtn) m_CustomInstallBtn->SetEnabled(false);

  const std::optional<std::wstring> usable = InstallProgress::UsableInstallFolder(folder);
  if (!usable || !Utils::CreateDirectories(*usable)) {
    RefuseStart(kInvalidPath);
    return false;
  }
  if (FreeBytesOn(*usable) / kBytesPerGiB < kRequiredFreeGiB) {
    RefuseStart(LowSpaceText());
    return false;
  }

  m_InstallFolder = *usable;
  const std::wstring uninstaller = SkipsRemoval(*usable, m_RecordedPath) ? std::wstring() : m_PreviousUninstaller;
  m_Pipeline->SetParams(InstallerConfig.DownloadUrl, m_RecordedPath, uninstaller, *usable, desktopShortcut,
                        quickLaunchShortcut, m_ConsoleUserIsAdmin, m_RunningAsAdmin, PackageLanguageCode());
  if (InstallerConfig.IsCheckNet) {
    StartNetworkCheck();
  } else {
    SendInstallDecision(1);
  }
  return true;
}

void CMainWnd::RefuseStart(const std::wstring& text) {
  ShowDialog(kMessageBox2, text, std::wstring(kHintCaption));
  SendInstallDecision(0);
}

std::wstring CMainWnd::LowSpaceText() const {
  std::wstring text;
  if (SkinUI::CLanguageTable::Instance().Find(kLowSpaceTextId, text) && !text.empty()) return text;
  return kLowSpaceFallback;
}

void CMainWnd::StartNetworkCheck() {
  if (m_NetworkCheck) {
    m_NetworkCheck->Join();
    m_NetworkCheck.reset();
  }
  m_NetworkCheck = std::make_unique<Utils::Thread>(this, ThreadNames::kWorker, [](void* argument) -> std::uint32_t {
    auto* self = static_cast<CMainWnd*>(argument);
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const Utils::NetworkCheckResult result = self->m_Services.CheckNetwork ? self->m_Services.CheckNetwork() : 0;
    SkinUI::Notification notification;
    notification.Type = kNotifyCheckNet;
    notification.Sender = self->Host().GetRoot();
    notification.Timestamp = ::GetTickCount();
    notification.wParam = result;
    self->Host().PostNotify(std::move(notification));
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
  });
  m_NetworkCheck->Start();
}

void CMainWnd::SendInstallDecision(WPARAM proceed) { Host().SendNotify(Host().GetRoot(), kNotifyInstall, proceed); }

void CMainWnd::Notify(SkinUI::Notification& notification) {
  const std::wstring& type = notification.Type;
  if (type == SkinUI::kNotifyClick) {
    OnClick(notification);
  } else if (type == SkinUI::kNotifySelectChanged) {
    OnSelectChanged(notification);
  } else if (type == SkinUI::kNotifyTabSelect) {
    OnTabSelect();
  } else if (type == kNotifyCheckNet) {
    OnCheckNet(notification.wParam);
  } else if (type == kNotifyInstall) {
    OnInstallDecision(notification.wParam);
  } else if (type == SkinUI::kNotifyTimer) {
    OnTimer(notification);
  } else if (type == SkinUI::kNotifyItemSelect) {
    if (m_LanguageCombo && notification.Sender == m_LanguageCombo) ApplyLanguage(m_LanguageCombo->GetCurSel());
  } else {
    SkinUI::CSkinFrame::Notify(notification);
  }
}

SkinUI::CControlUI* CMainWnd::CreateControl(const std::wstring& tag) { return SkinUI::CreateCustomControl(tag); }

void CMainWnd::OnClick(SkinUI::Notification& notification) {
  SkinUI::CControlUI* sender = notification.Sender;
  const std::wstring name = sender ? sender->GetName() : std::wstring();
  if (name == kDefaultInstallBtn) {
    SendClick(kClickInstall);
    if (IsChecked(m_TreatyCb)) {
      BeginInstallation(DefaultInstallFolder(), true, true);
    } else if (m_TipLbl) {
      m_TipLbl->SetVisible(true);
    }
  } else if (name == kCustomBtn) {
    SendClick(kClickCustom);
    SelectPage(kPageCustom);
    if (m_CustomInstallBtn) m_CustomInstallBtn->SetFocus();
  } else if (name == kTreatyBtn) {
    m_Services.Open(kTermsUrl, std::wstring(), SW_SHOWMAXIMIZED);
  } else if (name == kBackBtn) {
    SelectPage(kPageWelcome);
  } else if (name == kChDirBtn) {
    BROWSEINFOW browse{};
    browse.hwndOwner = m_Hwnd;
    browse.lpszTitle = kChooseFolder;
    browse.ulFlags = kBrowseNewDialogStyle;
    if (PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse)) {
      wchar_t path[MAX_PATH] = {};
      if (::SHGetPathFromIDListW(picked, path) && m_InstallDirEdit) m_InstallDirEdit->SetText(path);
      ::CoTaskMemFree(picked);
    }
  } else if (name == kCustomInstallBtn) {
    SendClick(kClickCustomInstall);
    BeginInstallation(ChosenInstallFolder(), IsChecked(m_CreateDesktopCb), IsChecked(m_CreateQuickLaunchCb));
  } else if (name == kOpenProductBtn) {
    SendClick(kClickOpenProduct);
    if (m_StartupStyle == 2) LaunchProduct();
    CloseWindow();
  } else if (name == kCloseBtn) {
    if (CurrentPage() == kPageFinished || ShowDialog(kExitTip) == CMessageBoxWnd::kOk) CloseWindow();
  } else {
    SkinUI::CSkinFrame::Notify(notification);
  }
}

void CMainWnd::OnSelectChanged(SkinUI::Notification& notification) {
  if (notification.Sender && notification.Sender == m_TreatyCb) {
    const bool agreed = m_TreatyCb->IsSelected();
    if (m_TreatyBtn) m_TreatyBtn->SetCheck(agreed, true);
    if (m_CustomBtn) m_CustomBtn->SetEnabled(agreed);
    if (agreed && m_TipLbl) m_TipLbl->SetVisible(false);
  } else if (notification.Sender && notification.Sender == m_TreatyBtn) {
    // The link never changes the agreement.
    m_TreatyBtn->SetCheck(IsChecked(m_TreatyCb), false);
  }
}

void CMainWnd::OnTabSelect() {
  const int page = CurrentPage();
  const bool known = page >= kPageWelcome && page <= kPageFinished;
  if (m_WinCtn) m_WinCtn->SetBkImage(known ? kPageBackgrounds[page] : kPageBackgrounds[0]);
  if (m_TitleTab) {
    if (page == kPageWelcome || page == kPageCustom) {
      m_TitleTab->SelectItem(1);
    } else if (page == kPageFinished) {
      m_TitleTab->SelectItem(2);
    } else if (!known) {
      m_TitleTab->SelectItem(0);
    }
  }
  if (page == kPageInstalling) {
    if (auto* animation = As<SkinUI::CSequenceLabelUI>(m_ProgressAnimation, SkinUI::kSequenceLabelClass))
      animation->StartSequence();
  } else if (page == kPageFinished) {
    if (m_ProgressAnimation) m_ProgressAnimation->KillTimer(SkinUI::kSequenceTimerId);
    if (auto* finished = As<SkinUI::CSequenceLabelUI>(m_FinishedLbl, SkinUI::kSequenceLabelClass))
      finished->StartSequence();
  }
  if (m_TitleGrpCtn) m_TitleGrpCtn->SetVisible(page != kPageInstalling);
  if (m_InstallLogo) m_InstallLogo->SetVisible(page == kPageInstalling);
  if (m_BackBtn) m_BackBtn->SetVisible(page == kPageCustom);
}

void CMainWnd::OnCheckNet(WPARAM result) {
  const bool usable = result < 65536;
  if (!usable) ShowDialog(kMessageBox2, std::wstring(kPoorNetwork), std::wstring(kHintCaption));
  SendInstallDecision(usable ? 1 : 0);
}

void CMainWnd::OnInstallDecision(WPARAM proceed) {
  if (proceed) {
    if (CurrentPage() != kPageInstalling) m_PreviousPage = CurrentPage();
    SelectPage(kPageInstalling);
    TrackViewEvent({{L"AB", m_AbValue}});
    if (m_Services.StartPipeline) m_Services.StartPipeline(*m_Pipeline);
  } else if (CurrentPage() == kPageInstalling) {
    // A retry refused by its checks: back to where the user started.
    SelectPage(m_PreviousPage);
  }
  if (m_CustomInstallBtn) m_CustomInstallBtn->SetEnabled(true);
}

void CMainWnd::OnTimer(SkinUI::Notification& notification) {
  SkinUI::CControlUI* root = Host().GetRoot();
  if (!root || notification.Sender != root) return;
  if (notification.wParam == kTopShowTimer) {
    ::SetForegroundWindow(m_Hwnd);
    root->KillTimer(kTopShowTimer);
  } else if (notification.wParam == kFinishCloseTimer) {
    CloseWindow();
    root->KillTimer(kFinishCloseTimer);
  }
}

void CMainWnd::OnDownloaderStartedMessage() {
  if (m_DownloaderStartedSent) return;
  m_DownloaderStartedSent = true;
  SendTask(TrackingTask::kDownloaderStarted);
}

LRESULT CMainWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The installation cannot be interrupted from the window.
      if (CurrentPage() == kPageInstalling) return 0;
      break;
    case kMsgDownloaderStarted:
      OnDownloaderStartedMessage();
      break;
    case kMsgPipelineEvent: {
      std::unique_ptr<PipelineEventRecord> record(reinterpret_cast<PipelineEventRecord*>(lParam));
      if (record) HandlePipelineEvent(*record);
      return 0;
    }
    case WM_DESTROY:
      DiscardQueuedEvents();
      break;
    case WM_PAINT:
      if (!m_FirstPaintLogged) {
        // The start-up figure: how long a user waits for the window.
        const LRESULT painted = SkinUI::CSkinFrame::HandleMessage(message, wParam, lParam);
        m_FirstPaintLogged = true;
        LOG_LINE(L"CMainWnd::HandleMessage", L"first paint %I64d ms after the process started\r\n",
                 static_cast<long long>(MillisecondsSinceProcessStart()));
        // The animation's frames are decoded while the user reads the page.
        SkinUI::UnpackSkinRestInBackground();
        return painted;
      }
      break;
    default:
      break;
  }
  return SkinUI::CSkinFrame::HandleMessage(message, wParam, lParam);
}

void CMainWnd::DiscardQueuedEvents() {
  MSG message{};
  while (::PeekMessageW(&message, m_Hwnd, kMsgPipelineEvent, kMsgPipelineEvent, PM_REMOVE))
    delete reinterpret_cast<PipelineEventRecord*>(message.lParam);
}

std::uint64_t CMainWnd::FreeBytesOn(const std::wstring& folder) const {
  if (!m_Services.FreeBytes) return 0;
  return m_Services.FreeBytes(InstallChecks::DriveOf(folder)).value_or(0);
}

int CMainWnd::ShowDialog(const wchar_t* layout, std::optional<std::wstring> text, std::optional<std::wstring> caption) {
  if (!m_Services.ShowDialog) return CMessageBoxWnd::kCancel;
  return m_Services.ShowDialog(m_Hwnd, layout, std::move(text), std::move(caption));
}

void CMainWnd::CloseWindow() { Close(kCloseRequest); }

void CMainWnd::SelectPage(int page) {
  if (m_MainTab) m_MainTab->SelectItem(page, true);
}

int CMainWnd::CurrentPage() const { return m_MainTab ? m_MainTab->GetCurSel() : kPageWelcome; }

bool CMainWnd::IsChecked(SkinUI::CCheckBoxUI* box) const { return box && box->IsSelected(); }

void CMainWnd::SendTask(const wchar_t* name, const std::wstring& reason, float elapsed) {
  TrackTaskEvent(name, reason.c_str(), elapsed, {{L"AB", m_AbValue}});
}

void CMainWnd::SendClick(const wchar_t* name) { TrackClickEvent(name, {{L"AB", m_AbValue}}); }
