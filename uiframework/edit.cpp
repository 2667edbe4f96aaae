/*
 * Implements a text box whose text, character limit and read-only flag live in members, so they
 * can be set before the native EDIT exists and are applied when SyncNative creates it. After
 * creation, GetText reads the window itself. SyncNative also keeps the child's font and placement
 * current on every call. The child's EN_CHANGE and EN_SETFOCUS come back through OnNativeCommand,
 * and its colours come back through OnNativeColor.
 */
#include "uiframework/edit.h"

#include <oleacc.h>

#include <vector>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

std::wstring CEditUI::GetClass() const { return L"Edit"; }

void* CEditUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Edit") ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int number = 0;
  DWORD color = 0;
  if (EqualsNoCase(name, L"nativebkcolor")) {
    if (ParseColor(value, color)) {
      m_NativeBkColor = color;
      // Dropping the brush makes OnNativeColor create a new one with the new colour the next time
      // the child is painted.
      m_NativeBrush.Reset();
    }
  } else if (EqualsNoCase(name, L"maxchar")) {
    // Zero or negative values are ignored and the previous limit stays.
    if (ParseInt(value, number) && number > 0) SetMaxChars(number);
  } else if (EqualsNoCase(name, L"readonly")) {
    SetReadOnly(ParseBool(value, m_ReadOnly));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

std::wstring CEditUI::GetText() const {
  HWND hwnd = m_Edit.Get();
  // With no child, for example before the host has a window, the stored copy is the text.
  if (!hwnd) return m_Text;
  const int length = ::GetWindowTextLengthW(hwnd);
  // The extra element holds the terminator. Building the string from data() stops at the first
  // null, so a shorter read still gives the right text.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(hwnd, buffer.data(), length + 1);
  return std::wstring(buffer.data());
}

void CEditUI::SetText(const std::wstring& text) {
  m_Text = text;
  if (HWND hwnd = m_Edit.Get()) {
    // The EN_CHANGE this call causes must not overwrite m_Text or notify listeners as if the user
    // had typed.
    m_Updating = true;
    ::SetWindowTextW(hwnd, text.c_str());
    m_Updating = false;
  }
  Invalidate();
}

void CEditUI::SetMaxChars(int count) {
  m_MaxChars = count;
  if (HWND hwnd = m_Edit.Get()) ::SendMessageW(hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(count), 0);
}

void CEditUI::SetReadOnly(bool readOnly) {
  m_ReadOnly = readOnly;
  if (HWND hwnd = m_Edit.Get()) ::SendMessageW(hwnd, EM_SETREADONLY, readOnly, 0);
}

void CEditUI::SyncNative() {
  // Without a host window there is no parent for the child, so PaintText keeps drawing the text
  // itself.
  if (!m_Host || !m_Host->GetHwnd()) return;
  if (!m_Edit.Get()) {
    // If creation fails, nothing is marked done, so the next SyncNative tries again.
    if (!m_Edit.Create(m_Host->GetHwnd(), L"EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP)) return;
    ::SendMessageW(m_Edit.Get(), EM_SETLIMITTEXT, static_cast<WPARAM>(m_MaxChars), 0);
    ::SendMessageW(m_Edit.Get(), EM_SETREADONLY, m_ReadOnly, 0);
    // This pushes the stored text into the new child behind the m_Updating guard.
    SetText(m_Text);
  }
  if (HFONT font = m_Host->GetFont(m_Font); font != m_NativeFont || GetDpi() != m_NativeFontDpi) {
    ::SendMessageW(m_Edit.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    m_NativeFont = font;
    m_NativeFontDpi = GetDpi();
  }
  RECT box = InsetPos(m_TextPadding);
  // One line of the font, centred in the box: an EDIT draws its text at the top.
  const int lineHeight = m_Host->GetFontHeight(m_Font) + 2;
  if (box.bottom - box.top > lineHeight) {
    box.top += (box.bottom - box.top - lineHeight) / 2;
    box.bottom = box.top + lineHeight;
  }
  // Passing tree visibility, not just the control's own flag, hides the child when any ancestor is
  // hidden.
  m_Edit.Place(box, IsVisibleInTree(), m_Enabled);
}

void CEditUI::OnNativeCommand(UINT code) {
  if (code == EN_CHANGE && !m_Updating) {
    m_Text = GetText();
    if (m_Host) m_Host->SendNotify(this, kNotifyTextChanged);
  } else if (code == EN_SETFOCUS && m_Host) {
    // A click into the child takes the system focus directly, so the focus part must be told to
    // keep its own record in step.
    m_Host->Focus().NativeChanged(this);
  }
}

void CEditUI::PaintBkImage(HDC dc) {
  if (!IsHighContrast()) {
    CLabelUI::PaintBkImage(dc);
    return;
  }
  ::FrameRect(dc, &m_Pos, ::GetSysColorBrush(COLOR_WINDOWTEXT));
}

HBRUSH CEditUI::OnNativeColor(HDC dc) {
  if (IsHighContrast()) {
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    // System colour brushes belong to the system and are never deleted, unlike m_NativeBrush.
    return ::GetSysColorBrush(COLOR_WINDOW);
  }
  // The brush is created once per colour and reused on each WM_CTLCOLOR call until SetAttribute
  // resets it.
  if (!m_NativeBrush) m_NativeBrush.Reset(::CreateSolidBrush(ToColorRef(m_NativeBkColor)));
  ::SetTextColor(dc, ToColorRef(m_TextColor));
  ::SetBkColor(dc, ToColorRef(m_NativeBkColor));
  return m_NativeBrush.Get();
}

void CEditUI::PaintText(HDC dc) {
  // The native window draws the text once it exists (off-screen renders have
  // none).
  if (!m_Edit.Get()) CLabelUI::PaintText(dc);
}

long CEditUI::GetAccessibleRole() const {
  // A role set in the layout (a nonzero m_AccRole) wins over the text role.
  return m_AccRole != 0 ? CControlUI::GetAccessibleRole() : ROLE_SYSTEM_TEXT;
}

}  // namespace SkinUI
