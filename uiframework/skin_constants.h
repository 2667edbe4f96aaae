#pragma once
// Names and texts the framework shares with the windows built on it.
#include <windows.h>

namespace SkinUI {

// Notification types sent by the framework's controls and windows.
inline constexpr wchar_t kNotifyClick[] = L"click";
inline constexpr wchar_t kNotifySelectChanged[] = L"selectchanged";
inline constexpr wchar_t kNotifyTabSelect[] = L"tabselect";
inline constexpr wchar_t kNotifyTimer[] = L"timer";
inline constexpr wchar_t kNotifyItemSelect[] = L"itemselect";
inline constexpr wchar_t kNotifyWindowInit[] = L"windowinit";
inline constexpr wchar_t kNotifyTextChanged[] = L"textchanged";
inline constexpr wchar_t kNotifySetFocus[] = L"setfocus";

// Names of the default actions a screen reader offers (IAccessible).
inline constexpr wchar_t kAccActionPress[] = L"按下";
inline constexpr wchar_t kAccActionCheck[] = L"选中";
inline constexpr wchar_t kAccActionUncheck[] = L"取消选中";
inline constexpr wchar_t kAccActionJump[] = L"跳转";

// Buttons that every skin window handles by default.
inline constexpr wchar_t kCloseButton[] = L"closebtn";
inline constexpr wchar_t kMinimizeButton[] = L"minbtn";
inline constexpr wchar_t kMaximizeButton[] = L"maxbtn";
inline constexpr wchar_t kRestoreButton[] = L"restorebtn";

// Shown when a window's layout cannot be loaded or built; the process then
// ends with kLoadFailureExitCode.
inline constexpr wchar_t kLoadFailureText[] = L"加载资源文件失败";
inline constexpr wchar_t kLoadFailureTitle[] = L"SkinUI";
inline constexpr int kLoadFailureExitCode = 1;

// Window messages private to the framework, kept in the WM_APP range so that
// they never meet the application's WM_USER-based messages.
inline constexpr UINT kMsgAsyncNotify = WM_APP + 0x3A1;
// wParam: the accessible child id whose default action is to run.
inline constexpr UINT kMsgAccessibleAction = WM_APP + 0x3A2;
// wParam: the accessible child id that took the focus.
inline constexpr UINT kMsgAccessibleFocus = WM_APP + 0x3A3;
// Sent by a native child (edit, combo box) to its parent for its own
// WM_GETOBJECT: wParam as that message's, lParam the child's handle. The
// result is the object's LRESULT, 0 to let the system answer.
inline constexpr UINT kMsgNativeChildObject = WM_APP + 0x3A4;

// The host's own window timer for held-back accessibility events; control
// timers are numbered from 0x5100 up.
inline constexpr UINT_PTR kAccessibleTimer = 0x50FF;

// Layout tags of the built-in controls (compared without regard to case).
inline constexpr wchar_t kTagWindow[] = L"Window";
inline constexpr wchar_t kTagFont[] = L"Font";

}  // namespace SkinUI
