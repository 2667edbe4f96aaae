#pragma once
// Names, texts and messages of the installer's main window: the control names
// its layout must provide, the dialogs it opens and the texts it shows.

#include <windows.h>

#include "base/product_identity.h"
#include "install/install_checks.h"

namespace MainWndNames {

inline constexpr wchar_t kLayout[] = L"MainWnd.xml";
inline constexpr wchar_t kTitle[] = L"拓芮电子书转换器";

// Pages of "mainTabLt".
inline constexpr int kPageWelcome = 0;
inline constexpr int kPageCustom = 1;
inline constexpr int kPageInstalling = 2;
inline constexpr int kPageFinished = 3;

// Controls of "MainWnd.xml".
inline constexpr wchar_t kWinCtn[] = L"winCtn";
inline constexpr wchar_t kTitleTab[] = L"titleTabLt";
inline constexpr wchar_t kMainTab[] = L"mainTabLt";
inline constexpr wchar_t kDefaultInstallBtn[] = L"defaultInstallBtn";
inline constexpr wchar_t kCustomInstallBtn[] = L"customeInstallBtn";
inline constexpr wchar_t kCustomBtn[] = L"customeBtn";
inline constexpr wchar_t kTreatyBtn[] = L"treatyBtn";
inline constexpr wchar_t kBackBtn[] = L"backBtn";
inline constexpr wchar_t kTreatyCb[] = L"treatyCb";
inline constexpr wchar_t kChDirBtn[] = L"chDirBtn";
inline constexpr wchar_t kInstallDirEdit[] = L"installDirEdit";
inline constexpr wchar_t kOpenProductBtn[] = L"openProduceBtn";
inline constexpr wchar_t kTitleGrpCtn[] = L"titleGrpCtn";
inline constexpr wchar_t kProgressLb[] = L"progressLb";
inline constexpr wchar_t kCreateDesktopCb[] = L"createDSCb";
inline constexpr wchar_t kCreateQuickLaunchCb[] = L"createQSCb";
inline constexpr wchar_t kProgressAnimation[] = L"progressAnLb";
inline constexpr wchar_t kInstallPrg[] = L"installPrg";
inline constexpr wchar_t kTipLbl[] = L"tipLbl";
inline constexpr wchar_t kFinishedLbl[] = L"finishedLbl";
inline constexpr wchar_t kSoftNameLbl[] = L"softNameLbl";
inline constexpr wchar_t kInstallLogo[] = L"installLogo";
inline constexpr wchar_t kLanguageCombo[] = L"languageCombo";
inline constexpr const wchar_t* kTitleLabels[] = {L"bTitleLbl1", L"bTitleLbl2", L"bTitleLbl3"};
inline constexpr wchar_t kCloseBtn[] = L"closebtn";

// Labels fitted to their text after a language change.
inline constexpr const wchar_t* kFittedLabels[] = {L"lbLanguage", L"lbInstallPath", L"backBtn"};

// The installer's own notifications.
inline constexpr wchar_t kNotifyCheckNet[] = L"checknet";
inline constexpr wchar_t kNotifyInstall[] = L"install";

// Page backgrounds, by page of "mainTabLt".
inline constexpr const wchar_t* kPageBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                                      L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};
// Fill of the finished bar, looked for in the resource folder on disk only.
inline constexpr wchar_t kFinishedBarImage[] = L"res\\mainWnd\\installPrg3.png";

// Dialog layouts.
inline constexpr wchar_t kMessageBox1[] = L"MessageBox1Wnd.xml";
inline constexpr wchar_t kMessageBox2[] = L"MessageBox2Wnd.xml";
inline constexpr wchar_t kInstalledPathTip[] = L"InstalledPathTipWnd.xml";
inline constexpr wchar_t kExitTip[] = L"ExitTipWnd.xml";
inline constexpr wchar_t kNetworkTip[] = L"NetworkTipWnd.xml";

// Icon group of the executable.
inline constexpr int kIconResource = 145;

using InstallChecks::kProductExe;
using InstallChecks::kProductFolder;

using Product::kTermsUrl;

// Window messages: the pipeline's reports (lParam: a PipelineEventRecord
// waiting in the run's queue) and the downloader-started message other
// processes send.
inline constexpr UINT kMsgPipelineEvent = WM_USER + 1000;
inline constexpr UINT kMsgDownloaderStarted = WM_USER + 200;

// Timers of the layout root after a successful installation.
inline constexpr UINT kTopShowTimer = 10;
inline constexpr UINT kFinishCloseTimer = 11;

// Language text of the low-disk-space message.
inline constexpr int kLowSpaceTextId = 104;

}  // namespace MainWndNames

namespace MainWndText {

inline constexpr wchar_t kHintCaption[] = L"温馨提示";
inline constexpr wchar_t kMessageCaption[] = L"消息";
inline constexpr wchar_t kProductRunning[] = L"安装程序检测到拓芮电子书转换器\r\n正在运行，请退出程序后再安装";
inline constexpr wchar_t kInvalidPath[] = L"无效路径";
inline constexpr wchar_t kPoorNetwork[] = L"当前网络环境较差，请在网络通畅时进行安装";
inline constexpr wchar_t kInstallFailed[] = L"安装失败";
inline constexpr wchar_t kChooseFolder[] = L"选择一个文件夹";
// Shown when the skin's language file has no low-space text.
inline constexpr wchar_t kLowSpaceFallback[] = L"磁盘剩余空间不足1GB，请选择其他安装路径";
inline constexpr wchar_t kProgressReset[] = L"正在安装中:0%，请稍候...";

// Click names; the task event names are TrackingTask's.
inline constexpr wchar_t kClickInstall[] = L"立即安装";
inline constexpr wchar_t kClickCustom[] = L"自定义安装";
inline constexpr wchar_t kClickCustomInstall[] = L"自定义安装_立即安装";
inline constexpr wchar_t kClickOpenProduct[] = L"立即体验";

}  // namespace MainWndText
