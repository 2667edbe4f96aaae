/*
 * Runs the installer's window over one InstallationRun that it builds in InitWindow, after the
 * controls are found and the language is applied. Clicks reach OnClick through Notify.
 * BeginInstallation has the run Prepare the start, then either starts a worker whose "checknet"
 * result comes back through OnCheckNet, or sends the "install" decision at once. OnInstallDecision
 * starts or abandons the run and re-enables the install buttons. Pipeline reports come back as
 * posted kMsgPipelineEvent messages, and HandleMessage takes each one out of the run's queue. The
 * control pointers are shared by all handlers and stay null when the layout lacks a control.
 */
#include "ui/main_wnd.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <utility>

#include "settings/installer_config.h"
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
#include "utils/user_launch.h"
#include "base/debug_log.h"
#include "base/process_clock.h"
#include "base/scoped_com.h"
#include "base/text_convert.h"

using namespace MainWndNames;
using namespace MainWndText;

namespace {

constexpr UINT kBrowseNewDialogStyle = 0x40;
constexpr DWORD kCloseRequest = 1;

// Gives null for a null control; otherwise the result is whatever GetInterface returns for kind,
// so a control of another kind can also give null, and callers here test the pointer before using
// it.
template <typename T>
T* As(SkinUI::CControlUI* control, const wchar_t* kind) {
  return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
}

}  // namespace

// TrackClick and TrackView are left empty here, so SendClick and the installing page's view event
// do nothing unless the caller sets them.
MainWndServices MainWndServices::System() {
  MainWndServices services;
  services.Run = RunServices::System();
  services.ShowDialog = [](HWND owner, const std::wstring& layout, std::optional<std::wstring> text,
                           std::optional<std::wstring> caption) {
    return CMessageBoxWnd::ShowModalMessage(owner, SkinUI::WindowDescriptor::ForLayout(layout), std::move(text),
                                            std::move(caption));
  };
  return services;
}

CMainWnd::CMainWnd(MainWndServices services)
    : SkinUI::CSkinFrame(SkinUI::WindowDescriptor::ForLayout(kLayout)), m_Services(std::move(services)) {}

CMainWnd::~CMainWnd() {
  // The window goes first, so that no report can be announced to it any
  // more: the pipeline's workers still running report into the void (the
  // queue drops what it cannot announce) until the pipeline has joined them.
  if (m_Hwnd && ::IsWindow(m_Hwnd)) ::DestroyWindow(m_Hwnd);
  // The worker's function reads self->m_Services and Host(), so it is joined before the members it
  // reads are destroyed.
  if (m_NetworkCheck) m_NetworkCheck->Join();
  m_NetworkCheck.reset();
  m_Run.reset();
}

void CMainWnd::InitWindow() {
  SkinUI::CSkinFrame::InitWindow();
  LONG_PTR style = ::GetWindowLongPtrW(m_Hwnd, GWL_STYLE);
  // Removing WS_CAPTION and WS_MAXIMIZEBOX leaves no system title bar or maximize box; the topmost
  // extended style is cleared on the next line so the window is not kept above others.
  style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_MAXIMIZEBOX);
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  ::SetWindowLongPtrW(m_Hwnd, GWL_STYLE, style);
  ::SetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));

  // The same icon resource is loaded twice, at the system's large and small icon sizes, and each
  // size is set only if its load succeeds.
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Shared icons belong to the system; nothing to free.
  if (HANDLE big = ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                ::GetSystemMetrics(SM_CYICON), LR_SHARED))
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HANDLE small = ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  // Must run before anything below, since the combo, the title labels and the folder edit are all
  // read through the pointers it fills.
  FindControls();
  if (m_LanguageCombo) {
    // The configured language is selected and loaded only when the layout has the combo.
    m_LanguageCombo->SelectItem(InstallerConfig.LanguageIndex, false, true);
    ApplyLanguage(InstallerConfig.LanguageIndex);
  }
  FitTitleLabels();

  // Other processes announce the downloader's start with it; this window
  // runs elevated, and their message must not be dropped on its way up.
  if (!::ChangeWindowMessageFilterEx(m_Hwnd, kMsgDownloaderStarted, MSGFLT_ALLOW, nullptr))
    LOG_LINE(L"CMainWnd::InitWindow", L"message %u not let through: %lu\r\n", kMsgDownloaderStarted, ::GetLastError());

  // Each report waits in the run's queue; the message names it.
  m_Run = std::make_unique<InstallationRun>(m_Services.Run, [window = m_Hwnd](const PipelineEventRecord* record) {
    // Captures the HWND by value rather than this; a false return tells the run that the report
    // could not be announced.
    return ::PostMessageW(window, kMsgPipelineEvent, 0, reinterpret_cast<LPARAM>(record)) != FALSE;
  });

  // Needs m_Run, created just above, because DefaultInstallFolder asks the run.
  if (m_InstallDirEdit) m_InstallDirEdit->SetText(DefaultInstallFolder());
  CenterWindow();

  // Comes last, because it may close the window or start a reinstall, and both need the controls
  // and the run in place.
  if (m_Run->InstalledBefore()) PromptInstalledBefore();
}

// Looked up once; each pointer is null when the layout has no control of that name or the control
// does not answer to the asked kind.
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

// Each title label, and also the product-name label, gets a fixed width equal to the measured
// width of kTitle before the text is set; missing labels are skipped.
void CMainWnd::FitTitleLabels() {
  std::vector<SkinUI::CLabelUI*> labels{m_SoftNameLbl};
  for (const wchar_t* name : kTitleLabels) labels.push_back(As<SkinUI::CLabelUI>(FindControl(name), L"Label"));
  for (SkinUI::CLabelUI* label : labels) {
    if (!label) continue;
    label->SetFixedWidth(label->MeasureText(kTitle).cx);
    label->SetText(kTitle);
  }
}

// Loads the language by index, then marks the host for layout and repaints everything so that the
// new texts are shown, and refits the labels whose text length changed.
void CMainWnd::ApplyLanguage(int index) {
  SkinUI::LoadLanguage(index, std::string());
  Host().NeedUpdate();
  Host().InvalidateAll();
  for (const wchar_t* name : kFittedLabels) FitLabelToText(name);
}

void CMainWnd::FitLabelToText(const wchar_t* name) {
  SkinUI::CLabelUI* label = As<SkinUI::CLabelUI>(FindControl(name), L"Label");
  if (!label) return;
  // The width is the text width plus the left padding only; for example, 80 px of text with a left
  // padding of 6 gives 86.
  label->SetFixedWidth(label->MeasureText().cx + label->GetTextPadding().left);
}

// No selection (-1), or an index past the skin's language list, gives an empty code; otherwise the
// list entry is converted from the ANSI code page.
std::wstring CMainWnd::PackageLanguageCode() const {
  if (!m_LanguageCombo) return std::wstring();
  const int index = m_LanguageCombo->GetCurSel();
  const auto& list = SkinUI::LanguageList();
  if (index < 0 || index >= static_cast<int>(list.size())) return std::wstring();
  return Utils::MultiByteToWide(list[static_cast<size_t>(index)], CP_ACP);
}

void CMainWnd::PromptInstalledBefore() {
  const std::wstring& recorded = m_Run->RecordedPath();
  // The language recorded with the earlier installation is selected in the combo.
  const int language = SkinUI::ReadInstalledLanguage(recorded, &Host());
  if (m_LanguageCombo) m_LanguageCombo->SelectItem(language, false, true);

  // An unset FindProcess counts as the product not running; a running product only gets a notice,
  // and the window closes.
  if (m_Services.Run.FindProcess && m_Services.Run.FindProcess(kProductExe) != 0) {
    ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
    CloseWindow();
    return;
  }
  // With no ShowDialog service the result is kCancel, so this path opens the recorded product; a
  // result other than kOk or kCancel closes the window.
  switch (ShowDialog(kInstalledPathTip)) {
    case CMessageBoxWnd::kCancel:  // "打开软件"
      if (m_Services.Run.Open) m_Services.Run.Open(recorded + L"\\" + kProductExe, recorded, SW_SHOWNORMAL);
      CloseWindow();
      break;
    case CMessageBoxWnd::kOk:  // "安装最新版本"
      // Reinstalls into the recorded folder with both shortcuts.
      BeginInstallation(recorded, true, true);
      break;
    default:
      CloseWindow();
      break;
  }
}

std::wstring CMainWnd::DefaultInstallFolder() { return m_Run->DefaultFolder(); }

// The two folders are the same when the relative path from the default to folder is "."; for
// example, default C:\A\B and folder C:\A\B give ".". A failed relative-path computation counts as
// not the default.
bool CMainWnd::IsDefaultInstallFolder(const std::wstring& folder) {
  const std::wstring defaultFolder = DefaultInstallFolder();
  wchar_t relative[MAX_PATH] = {};
  if (!::PathRelativePathToW(relative, defaultFolder.c_str(), FILE_ATTRIBUTE_DIRECTORY, folder.c_str(),
                             FILE_ATTRIBUTE_DIRECTORY))
    return false;
  return std::wstring(relative) == L".";
}

// A missing edit reads as empty text; any folder other than the default goes through
// ComposeChosenFolder with kProductFolder.
std::wstring CMainWnd::ChosenInstallFolder() {
  const std::wstring text = m_InstallDirEdit ? m_InstallDirEdit->GetText() : std::wstring();
  if (IsDefaultInstallFolder(text)) return DefaultInstallFolder();
  return InstallProgress::ComposeChosenFolder(text, kProductFolder);
}

bool CMainWnd::BeginInstallation(const std::wstring& folder, bool desktopShortcut, bool quickLaunchShortcut) {
  InstallationOptions choice;
  choice.InstallFolder = folder;
  choice.DesktopShortcut = desktopShortcut;
  choice.QuickLaunchShortcut = quickLaunchShortcut;
  choice.Language = PackageLanguageCode();
  return BeginInstallation(std::move(choice));
}

// The busy test comes before the buttons are disabled, so an ignored start leaves them as they
// were.
bool CMainWnd::BeginInstallation(InstallationOptions choice) {
  if (m_Run->Busy()) {
    LOG_LINE(L"CMainWnd::BeginInstallation", L"a start is already under way; this one is ignored\r\n");
    return false;
  }
  EnableInstallButtons(false);
  // Until the run ends or is refused (its dialog closed), the run refuses
  // any other start.
  const StartRefusal refusal =
      m_Run->Prepare(std::move(choice), [this](StartRefusal refused) { OnStartRefused(refused); });
  // On a refusal the callback shows the reason; the buttons come back through
  // SendInstallDecision(0) in OnStartRefused.
  if (refusal != StartRefusal::None) return false;
  // With a network check, the worker's posted "checknet" carries the start on in OnCheckNet;
  // otherwise the go-on decision is sent at once.
  if (m_Run->NetworkCheckWanted()) {
    StartNetworkCheck();
  } else {
    SendInstallDecision(1);
  }
  return true;
}

void CMainWnd::EnableInstallButtons(bool enabled) {
  if (m_CustomInstallBtn) m_CustomInstallBtn->SetEnabled(enabled);
  if (m_DefaultInstallBtn) m_DefaultInstallBtn->SetEnabled(enabled);
}

void CMainWnd::OnStartRefused(StartRefusal refusal) {
  // Only ProductRunning always closes; UninstallerRunning closes only over a recorded
  // installation, and the folder, space and network refusals leave the window open for another
  // choice.
  switch (refusal) {
    case StartRefusal::UninstallerRunning:
      ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
      if (m_Run->InstalledBefore()) CloseWindow();
      break;
    case StartRefusal::ProductRunning:
      ShowDialog(kMessageBox1, std::wstring(kProductRunning), std::wstring(kHintCaption));
      CloseWindow();
      break;
    case StartRefusal::InvalidFolder:
      ShowDialog(kMessageBox2, std::wstring(kInvalidPath), std::wstring(kHintCaption));
      break;
    case StartRefusal::LowSpace:
      ShowDialog(kMessageBox2, LowSpaceText(), std::wstring(kHintCaption));
      break;
    case StartRefusal::NetworkUnusable:
      ShowDialog(kMessageBox2, std::wstring(kPoorNetwork), std::wstring(kHintCaption));
      break;
    case StartRefusal::Busy:
    case StartRefusal::None:
      return;
  }
  // Only re-enables the buttons, and takes a retry back to its page.
  SendInstallDecision(0);
}

std::wstring CMainWnd::LowSpaceText() const {
  std::wstring text;
  // The skin's text for kLowSpaceTextId is used when it is found and not empty; otherwise the
  // built-in fallback is used.
  if (SkinUI::CLanguageTable::Instance().Find(kLowSpaceTextId, text) && !text.empty()) return text;
  return kLowSpaceFallback;
}

void CMainWnd::StartNetworkCheck() {
  // An earlier worker is joined first, so at most one network check thread exists at a time.
  if (m_NetworkCheck) {
    m_NetworkCheck->Join();
    m_NetworkCheck.reset();
  }
  m_NetworkCheck = std::make_unique<Utils::Thread>(this, ThreadNames::kWorker, [](void* argument) -> std::uint32_t {
    auto* self = static_cast<CMainWnd*>(argument);
    const RunServices& run = self->m_Services.Run;
    SkinUI::Notification notification;
    notification.Type = kNotifyCheckNet;
    notification.Sender = self->Host().GetRoot();
    // An unset CheckNetwork reports 0; the result goes to the UI thread in wParam of a posted
    // notification and reaches OnCheckNet through Notify.
    notification.wParam = run.CheckNetwork ? run.CheckNetwork() : 0;
    notification.Timestamp = ::GetTickCount();
    self->Host().PostNotify(std::move(notification));
    return 0;
  });
  m_NetworkCheck->Start();
}

// Synchronous: OnInstallDecision has run by the time this returns.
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
    // Item-select notifications act only when they come from the language combo, and they are not
    // passed on to the base frame.
    if (m_LanguageCombo && notification.Sender == m_LanguageCombo) ApplyLanguage(m_LanguageCombo->GetCurSel());
  } else {
    SkinUI::CSkinFrame::Notify(notification);
  }
}

SkinUI::CControlUI* CMainWnd::CreateControl(const std::wstring& tag) { return SkinUI::CreateCustomControl(tag); }

void CMainWnd::OnClick(SkinUI::Notification& notification) {
  SkinUI::CControlUI* sender = notification.Sender;
  const std::wstring name = sender ? sender->GetName() : std::wstring();
  // Only the two install buttons are guarded; the other buttons work during a run.
  if ((name == kDefaultInstallBtn || name == kCustomInstallBtn) && m_Run->Busy()) {
    // The second click of a double click, or a click while a start is
    // checked or a run is under way: one start per click sequence.
    LOG_LINE(L"CMainWnd::OnClick", L"%s ignored: a start is under way\r\n", name.c_str());
  } else if (name == kDefaultInstallBtn) {
    // The click is tracked before the agreement is checked, so a click without agreement is
    // tracked too.
    SendClick(kClickInstall);
    // The default install needs the agreement box ticked; otherwise only the tip label is shown.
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
    if (m_Services.Run.Open) m_Services.Run.Open(kTermsUrl, std::wstring(), SW_SHOWMAXIMIZED);
  } else if (name == kBackBtn) {
    SelectPage(kPageWelcome);
  } else if (name == kChDirBtn) {
    BROWSEINFOW browse{};
    browse.hwndOwner = m_Hwnd;
    browse.lpszTitle = kChooseFolder;
    browse.ulFlags = kBrowseNewDialogStyle;
    // The picked item list is released by ScopedCoTaskMemory; the edit changes only when the pick
    // has a file-system path, so a cancel leaves it unchanged.
    const Utils::ScopedCoTaskMemory<ITEMIDLIST> picked(::SHBrowseForFolderW(&browse));
    wchar_t path[MAX_PATH] = {};
    if (picked && ::SHGetPathFromIDListW(picked.Get(), path) && m_InstallDirEdit) m_InstallDirEdit->SetText(path);
  } else if (name == kCustomInstallBtn) {
    SendClick(kClickCustomInstall);
    BeginInstallation(ChosenInstallFolder(), IsChecked(m_CreateDesktopCb), IsChecked(m_CreateQuickLaunchCb));
  } else if (name == kOpenProductBtn) {
    // The launch pumps messages: a second click arriving there must neither
    // launch again nor close the window under the first.
    if (m_ProductRequested) return;
    // Set before anything that can pump messages, so a second click returns at the guard above.
    m_ProductRequested = true;
    if (m_OpenProductBtn) m_OpenProductBtn->SetEnabled(false);
    SendClick(kClickOpenProduct);
    // The product is started here only under the UserChoice startup style; the window closes
    // either way.
    if (m_Run->Style() == StartupStyle::UserChoice) LaunchProduct();
    CloseWindow();
  } else if (name == kCloseBtn) {
    // The finished page closes without asking; elsewhere only kOk from the exit dialog closes, and
    // a missing dialog service gives kCancel, so the window stays.
    if (CurrentPage() == kPageFinished || ShowDialog(kExitTip) == CMessageBoxWnd::kOk) CloseWindow();
  } else {
    SkinUI::CSkinFrame::Notify(notification);
  }
}

void CMainWnd::OnSelectChanged(SkinUI::Notification& notification) {
  // Ticking the agreement mirrors into the terms link's check, enables the custom-page button and
  // hides the tip; unticking disables that button again.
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
  // Pages 0 to 3 index the four backgrounds; any other page takes the first.
  if (m_WinCtn) m_WinCtn->SetBkImage(known ? kPageBackgrounds[page] : kPageBackgrounds[0]);
  if (m_TitleTab) {
    // The title tab shows item 1 on the welcome and custom pages, 2 on the finished page and 0 for
    // an unknown page; the installing page leaves it as it is.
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
    // The progress animation's timer is stopped before the finished label's sequence starts.
    if (m_ProgressAnimation) m_ProgressAnimation->KillTimer(SkinUI::kSequenceTimerId);
    if (auto* finished = As<SkinUI::CSequenceLabelUI>(m_FinishedLbl, SkinUI::kSequenceLabelClass))
      finished->StartSequence();
  }
  if (m_TitleGrpCtn) m_TitleGrpCtn->SetVisible(page != kPageInstalling);
  if (m_InstallLogo) m_InstallLogo->SetVisible(page == kPageInstalling);
  if (m_BackBtn) m_BackBtn->SetVisible(page == kPageCustom);
}

void CMainWnd::OnCheckNet(WPARAM result) {
  // A refusal's dialog is part of the attempt: the run refuses a new start
  // meanwhile.
  const StartRefusal refusal = m_Run->JudgeNetwork(static_cast<Utils::NetworkCheckResult>(result),
                                                   [this](StartRefusal refused) { OnStartRefused(refused); });
  if (refusal == StartRefusal::None) SendInstallDecision(1);
}

void CMainWnd::OnInstallDecision(WPARAM proceed) {
  if (!proceed) {
    m_Run->Abandon();
    // A retry refused by its checks: back to where the user started.
    if (CurrentPage() == kPageInstalling) SelectPage(m_PreviousPage);
  } else if (m_Run->Start()) {
    // Skipped when the installing page is already shown, so a retry keeps the page the user first
    // started from.
    if (CurrentPage() != kPageInstalling) m_PreviousPage = CurrentPage();
    SelectPage(kPageInstalling);
    if (m_Services.TrackView) m_Services.TrackView(m_Run->AbValue());
  }
  // Runs on every path, including a Start that returned false, so the buttons disabled in
  // BeginInstallation always come back.
  EnableInstallButtons(true);
}

void CMainWnd::OnTimer(SkinUI::Notification& notification) {
  SkinUI::CControlUI* root = Host().GetRoot();
  // Only timers of the layout root are handled; each is killed after its first tick so it acts
  // once.
  if (!root || notification.Sender != root) return;
  if (notification.wParam == kTopShowTimer) {
    ::SetForegroundWindow(m_Hwnd);
    root->KillTimer(kTopShowTimer);
  } else if (notification.wParam == kFinishCloseTimer) {
    CloseWindow();
    root->KillTimer(kFinishCloseTimer);
  }
}

void CMainWnd::OnDownloaderStartedMessage() { m_Run->NoteDownloaderStarted(); }

void CMainWnd::OnPipelineMessage(LPARAM lParam) {
  // Only records waiting in the run's queue, each once: the message can come
  // from any process, with any number in it.
  const std::unique_ptr<PipelineEventRecord> record =
      m_Run ? m_Run->Reports().Take(reinterpret_cast<const void*>(lParam)) : nullptr;
  if (!record) {
    LOG_LINE(L"CMainWnd::HandleMessage", L"message %u naming no record of the run's queue: ignored\r\n",
             kMsgPipelineEvent);
    return;
  }
  HandlePipelineEvent(*record);
}

LRESULT CMainWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The installation cannot be interrupted from the window.
      if (CurrentPage() == kPageInstalling) return 0;
      break;
    case WM_SYSCOMMAND:
      // Alt+F4 asks as the close button does (and, like it, is not there
      // while installing).
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        SkinUI::CControlUI* close = FindControl(kCloseBtn);
        if (close && close->IsVisibleInTree() && close->IsEnabled()) close->Activate();
        return 0;
      }
      break;
    case kMsgDownloaderStarted:
      OnDownloaderStartedMessage();
      // Falls through to the base frame after the run notes the start.
      break;
    case kMsgPipelineEvent:
      OnPipelineMessage(lParam);
      return 0;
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

int CMainWnd::ShowDialog(const wchar_t* layout, std::optional<std::wstring> text, std::optional<std::wstring> caption) {
  // Without a dialog service every dialog answers kCancel.
  if (!m_Services.ShowDialog) return CMessageBoxWnd::kCancel;
  return m_Services.ShowDialog(m_Hwnd, layout, std::move(text), std::move(caption));
}

void CMainWnd::CloseWindow() { Close(kCloseRequest); }

void CMainWnd::SelectPage(int page) {
  if (m_MainTab) m_MainTab->SelectItem(page, true);
}

// Without the main tab the window reports the welcome page.
int CMainWnd::CurrentPage() const { return m_MainTab ? m_MainTab->GetCurSel() : kPageWelcome; }

bool CMainWnd::IsChecked(SkinUI::CCheckBoxUI* box) const { return box && box->IsSelected(); }

void CMainWnd::SendClick(const wchar_t* name) {
  // Each click is tracked with the run's A/B value, and only when TrackClick is set.
  if (m_Services.TrackClick) m_Services.TrackClick(name, m_Run->AbValue());
}
