#pragma once
// CEditUI: a text box. The editing itself is a borderless native EDIT child
// placed inside the control's text padding and vertically centred; the
// control draws the frame (background colour or image) around it.
#include "uiframework/label.h"
#include "uiframework/native_child.h"
#include "uiframework/gdi_handles.h"

namespace SkinUI {

class CEditUI : public CLabelUI {
 public:
  std::wstring GetClass() const override;
  void* GetInterface(const std::wstring& name) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  bool IsFocusable() const override { return true; }
  void SyncNative() override;
  // A screen reader gets the native child's own object, named after the
  // layout's "accname" whether it asks the window or the child's window
  // (CAccessibleControls); these describe it where that object cannot be had.
  long GetAccessibleRole() const override;
  std::wstring GetAccessibleValue() const override { return GetText(); }
  HWND GetNativeWindow() const override { return m_Edit.Get(); }
  void OnNativeCommand(UINT code) override;
  HBRUSH OnNativeColor(HDC dc) override;
  void PaintText(HDC dc) override;
  // High contrast: a frame of the scheme's text colour instead of the
  // skin's picture, and the native box in the scheme's window colours.
  void PaintBkImage(HDC dc) override;

  void SetMaxChars(int count);
  void SetReadOnly(bool readOnly);

 private:
  CNativeChild m_Edit;
  // The host's font the child was given, and for which DPI: fonts are made
  // anew when the DPI changes (and a new handle may reuse the old value).
  HFONT m_NativeFont = nullptr;
  int m_NativeFontDpi = 0;
  DWORD m_NativeBkColor = 0xFFFFFFFF;
  UniqueBrush m_NativeBrush;
  int m_MaxChars = 260;
  bool m_ReadOnly = false;
  bool m_Updating = false;  // our own SetWindowText, not the user's typing
};

}  // namespace SkinUI
