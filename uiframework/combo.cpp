/*
 * Keeps the items and the current index in the control and mirrors them into a native drop-down
 * list that SyncNative creates once the host has a window. AddItem and SelectItem update the
 * native box when it exists; FillNative rebuilds it from m_Items right after creation.
 * OnNativeCommand copies the user's choice back and raises itemselect. Item texts pass through the
 * language table only for display; GetText returns the stored text.
 */
#include "uiframework/combo.h"

#include <oleacc.h>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/language_table.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

std::wstring CComboUI::GetClass() const { return L"Combo"; }

void* CComboUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Combo") ? this : CLabelUI::GetInterface(name);
}

void CComboUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int number = 0;
  if (EqualsNoCase(name, L"dropheight")) {
    // Unparsable or non-positive heights are ignored, keeping the default of 160.
    if (ParseInt(value, number) && number > 0) m_DropHeight = number;
  } else if (EqualsNoCase(name, L"selectedid")) {
    // A layout lists the items after the attributes: an index beyond the
    // items so far is selected when its item arrives.
    if (ParseInt(value, number) && !SelectItem(number, false, false) && number >= GetCount()) m_PendingSel = number;
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

std::wstring CComboUI::GetText() const {
  return (m_CurSel >= 0 && m_CurSel < GetCount()) ? m_Items[static_cast<size_t>(m_CurSel)] : std::wstring();
}

void CComboUI::AddItem(const std::wstring& text) {
  m_Items.push_back(text);
  if (HWND hwnd = m_Combo.Get()) {
    const std::wstring shown = CLanguageTable::Instance().Apply(text);
    ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  // Only an exact match fires: the pending index becomes valid exactly when the item at that index
  // arrives, and it is selected silently.
  if (m_PendingSel == GetCount() - 1) SelectItem(m_PendingSel, false, false);
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool notify) {
  // Cleared even when the call fails, so any later request cancels a pending "selectedid".
  m_PendingSel = -1;  // the latest request wins
  // -1 is allowed and clears the selection; sent as CB_SETCURSEL with (WPARAM)-1, it clears the
  // native box too.
  if (index < -1 || index >= GetCount() || index == m_CurSel) return false;
  const int previous = m_CurSel;
  m_CurSel = index;
  if (HWND hwnd = m_Combo.Get()) ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Invalidate();
  if (takeFocus) SetFocus();
  // The lParam is the previous index, which may be -1.
  if (notify && m_Host) m_Host->SendNotify(this, kNotifyItemSelect, static_cast<WPARAM>(index), previous);
  return true;
}

void CComboUI::FillNative() {
  HWND hwnd = m_Combo.Get();
  ::SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : m_Items) {
    const std::wstring shown = CLanguageTable::Instance().Apply(item);
    ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(m_CurSel), 0);
}

void CComboUI::SyncNative() {
  if (!m_Host || !m_Host->GetHwnd()) return;
  if (!m_Combo.Get()) {
    if (!m_Combo.Create(m_Host->GetHwnd(), L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)) return;
    FillNative();
  }
  // The font is sent again when its handle differs or when the DPI changed since it was last sent.
  if (HFONT font = m_Host->GetFont(m_Font); font != m_NativeFont || GetDpi() != m_NativeFontDpi) {
    ::SendMessageW(m_Combo.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    m_NativeFont = font;
    m_NativeFontDpi = GetDpi();
  }
  // A combo box's window height includes its dropped list.
  RECT box = m_Pos;
  // Example: a 24 px control with a drop height of 160 at a DPI where Scaled(160) is 240 gets a
  // window 264 px tall. A control with no height is placed at m_Pos as it is.
  box.bottom = box.top + (m_Pos.bottom - m_Pos.top) + Scaled(m_DropHeight);
  m_Combo.Place(m_Pos.bottom > m_Pos.top ? box : m_Pos, IsVisibleInTree(), m_Enabled);
}

void CComboUI::OnNativeCommand(UINT code) {
  if (code == CBN_SELCHANGE) {
    const int index = static_cast<int>(::SendMessageW(m_Combo.Get(), CB_GETCURSEL, 0, 0));
    // Skips an unchanged index and CB_ERR (-1). Unlike SelectItem, this path takes no focus and
    // always notifies.
    if (index == m_CurSel || index < 0 || index >= GetCount()) return;
    const int previous = m_CurSel;
    m_CurSel = index;
    if (m_Host) m_Host->SendNotify(this, kNotifyItemSelect, static_cast<WPARAM>(index), previous);
  } else if (code == CBN_SETFOCUS && m_Host) {
    m_Host->Focus().NativeChanged(this);
  }
}

void CComboUI::PaintText(HDC dc) {
  // Once the native box exists it paints its own text; the control draws it only before then.
  if (m_Combo.Get()) return;
  const std::wstring text = GetText();
  if (text.empty()) return;
  const RECT rect = InsetPos(m_TextPadding);
  DrawTextIn(dc, rect, CLanguageTable::Instance().Apply(text), CurrentTextColor());
}

long CComboUI::GetAccessibleRole() const {
  return m_AccRole != 0 ? CControlUI::GetAccessibleRole() : ROLE_SYSTEM_COMBOBOX;
}

}  // namespace SkinUI
