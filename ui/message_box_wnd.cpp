/*
 * A modal prompt built from a skin layout. ShowModalMessage keeps the dialog on its own stack,
 * creates it over the owner, centres it and runs its modal loop, then returns m_Result. InitWindow
 * adjusts the styles, finds the four named controls and puts in any text or caption given. Escape
 * and the two buttons set m_Result before Close(1). WM_CLOSE makes the owner usable again.
 * m_Result starts as kCancel, so a close that sets nothing reads as a cancel.
 */
#include "ui/message_box_wnd.h"

#include <utility>

#include "uiframework/skin_constants.h"

namespace {

constexpr wchar_t kDialogTitle[] = L"消息框";
constexpr wchar_t kOkButton[] = L"okBtn";
constexpr wchar_t kCancelButton[] = L"cancelBtn";
constexpr wchar_t kTextLabel[] = L"textLbl";
constexpr wchar_t kCaptionLabel[] = L"captionLbl";

}  // namespace

CMessageBoxWnd::CMessageBoxWnd(const SkinUI::WindowDescriptor& descriptor, std::optional<std::wstring> text,
                               std::optional<std::wstring> caption)
    : CSkinFrame(descriptor), m_Text(std::move(text)), m_Caption(std::move(caption)) {}

int CMessageBoxWnd::ShowModalMessage(HWND owner, const SkinUI::WindowDescriptor& descriptor,
                                     std::optional<std::wstring> text, std::optional<std::wstring> caption) {
  CMessageBoxWnd dialog(descriptor, std::move(text), std::move(caption));
  // A dialog that cannot be created reports kCancel, as a dismissal would.
  if (!dialog.Create(owner, kDialogTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0)) return kCancel;
  dialog.CenterWindow();
  dialog.ShowModal();
  // This is the value last set by Escape or Notify, or kCancel when neither set one.
  return dialog.m_Result;
}

void CMessageBoxWnd::InitWindow() {
  CSkinFrame::InitWindow();
  LONG_PTR style = ::GetWindowLongPtrW(m_Hwnd, GWL_STYLE);
  // The layout's captionLbl stands in for the system caption. Clearing WS_EX_TOPMOST keeps the
  // dialog out of the topmost band.
  style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_MAXIMIZEBOX);
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  ::SetWindowLongPtrW(m_Hwnd, GWL_STYLE, style);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE);
  ::SetWindowLongPtrW(m_Hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));

  m_OkBtn = FindControl(kOkButton);
  m_CancelBtn = FindControl(kCancelButton);
  m_TextLbl = FindControl(kTextLabel);
  m_CaptionLbl = FindControl(kCaptionLabel);
  // With std::nullopt, or with no such control in the layout, the layout's own text stays.
  if (m_Text && m_TextLbl) m_TextLbl->SetText(*m_Text);
  if (m_Caption && m_CaptionLbl) m_CaptionLbl->SetText(*m_Caption);
  // A screen reader names the dialog by its caption, as it would a system one.
  if (m_CaptionLbl) Host().Accessibility().SetWindowName(m_CaptionLbl->GetAccessibleName());
}

LRESULT CMessageBoxWnd::MessageFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    m_Result = kCancel;
    Close(1);
    handled = true;
    return 0;
  }
  return CSkinFrame::MessageFilter(message, wParam, lParam, handled);
}

void CMessageBoxWnd::Notify(SkinUI::Notification& notification) {
  if (notification.Type != SkinUI::kNotifyClick || !notification.Sender) {
    CSkinFrame::Notify(notification);
    return;
  }
  if (notification.Sender == m_OkBtn) {
    m_Result = kOk;
    Close(1);
  } else if (notification.Sender == m_CancelBtn) {
    m_Result = kCancel;
    Close(1);
  } else {
    CSkinFrame::Notify(notification);
    // Another click goes to the frame first and does not close the dialog here. It leaves kOther
    // as the result if that click ends up closing the window.
    m_Result = kOther;
  }
}

LRESULT CMessageBoxWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // However the dialog closes (a button, Alt+F4), the owner is usable
    // again before the dialog goes, so that the activation returns to it.
    HWND owner = ::GetWindow(m_Hwnd, GW_OWNER);
    if (owner) {
      ::EnableWindow(owner, TRUE);
      ::SetFocus(owner);
    }
  }
  return CSkinFrame::HandleMessage(message, wParam, lParam);
}
