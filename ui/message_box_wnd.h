#pragma once
// CMessageBoxWnd: every prompt of the installer, shown modally over its owner
// with one of the skin's dialog layouts. The caller gets back which button
// ended it. UI thread only; the dialog's loop keeps dispatching every message
// of the thread, so the owner goes on handling its own while it is open.
#include <windows.h>

#include <optional>
#include <string>

#include "ui/skin_frame.h"

class CMessageBoxWnd : public SkinUI::CSkinFrame {
 public:
  // kOk: "okBtn"; kCancel: "cancelBtn", or closed without a click (Alt+F4);
  // kOther: any other clickable control, such as "closebtn".
  enum Result { kOk = 0, kCancel = 1, kOther = 2 };

  // Shows the layout of descriptor modally over owner (may be null) and
  // returns the Result. A text or caption replaces the layout's "textLbl" or
  // "captionLbl" text; std::nullopt keeps the layout's own.
  static int ShowModalMessage(HWND owner, const SkinUI::WindowDescriptor& descriptor,
                              std::optional<std::wstring> text = std::nullopt,
                              std::optional<std::wstring> caption = std::nullopt);

  void Notify(SkinUI::Notification& notification) override;

 protected:
  CMessageBoxWnd(const SkinUI::WindowDescriptor& descriptor, std::optional<std::wstring> text,
                 std::optional<std::wstring> caption);

  void InitWindow() override;
  // Escape ends the dialog as "cancelBtn" (or a close without a click)
  // would, as on a standard message box.
  LRESULT MessageFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_Result = kCancel;
  std::optional<std::wstring> m_Text;
  std::optional<std::wstring> m_Caption;
  SkinUI::CControlUI* m_OkBtn = nullptr;
  SkinUI::CControlUI* m_CancelBtn = nullptr;
  SkinUI::CControlUI* m_TextLbl = nullptr;
  SkinUI::CControlUI* m_CaptionLbl = nullptr;
};
