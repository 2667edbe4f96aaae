/*
 * Adds a selected state to the button. SetCheck stores it, repaints, raises an accessibility
 * state-change event and, when asked, the selectchanged notification; Activate toggles it and then
 * lets the button raise click. The selected images and text colour take over from the button's
 * only while selected. The checked state and the check/uncheck actions are reported only while the
 * role is check button.
 */
#include "uiframework/check_box.h"

#include <oleacc.h>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

std::wstring CCheckBoxUI::GetClass() const { return L"CheckBox"; }

void* CCheckBoxUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"CheckBox") ? this : CButtonUI::GetInterface(name);
}

void CCheckBoxUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  DWORD color = 0;
  if (EqualsNoCase(name, L"selected")) {
    // Set without notify, so a layout that gives the initial state raises no selectchanged.
    SetCheck(ParseBool(value, m_Selected), false);
  } else if (EqualsNoCase(name, L"selectedimage")) {
    SetImage(m_SelectedImage, value);
  } else if (EqualsNoCase(name, L"selectedhotimage")) {
    SetImage(m_SelectedHotImage, value);
  } else if (EqualsNoCase(name, L"selectedtextcolor")) {
    if (ParseColor(value, color)) m_SelectedTextColor = color;
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void CCheckBoxUI::SetCheck(bool selected, bool notify) {
  // An unchanged value does nothing: no repaint, no accessibility event, no notification.
  if (selected == m_Selected) return;
  m_Selected = selected;
  Invalidate();
  if (m_Host) m_Host->Accessibility().Changed(this, EVENT_OBJECT_STATECHANGE);
  if (notify && m_Host) m_Host->SendNotify(this, kNotifySelectChanged);
}

bool CCheckBoxUI::Activate() {
  // Enabled and host are checked here because the toggle happens before CButtonUI::Activate gets
  // to check them.
  if (!m_Enabled || !m_Host) return false;
  // Toggling first, with notify, makes selectchanged reach the host before click.
  SetCheck(!m_Selected, true);
  return CButtonUI::Activate();
}

long CCheckBoxUI::GetAccessibleRole() const {
  return m_AccRole != 0 ? CControlUI::GetAccessibleRole() : ROLE_SYSTEM_CHECKBUTTON;
}

long CCheckBoxUI::GetAccessibleState() const {
  long state = CButtonUI::GetAccessibleState();
  // A check box drawn as a link keeps a selection of its own that means nothing to the user.
  if (m_Selected && GetAccessibleRole() == ROLE_SYSTEM_CHECKBUTTON) state |= STATE_SYSTEM_CHECKED;
  return state;
}

std::wstring CCheckBoxUI::GetAccessibleAction() const {
  // Any other role, such as link, takes the button's jump or press action.
  if (GetAccessibleRole() != ROLE_SYSTEM_CHECKBUTTON) return CButtonUI::GetAccessibleAction();
  return m_Selected ? kAccActionUncheck : kAccActionCheck;
}

DWORD CCheckBoxUI::CurrentTextColor() const {
  // High contrast skips the selected text colour.
  if (IsHighContrast()) return CButtonUI::CurrentTextColor();
  if (m_Selected && m_Enabled && (m_SelectedTextColor >> 24)) return m_SelectedTextColor;
  return CButtonUI::CurrentTextColor();
}

void CCheckBoxUI::PaintStatusImage(HDC dc) {
  // A disabled box still shows whether it is ticked.
  if (!m_Enabled) {
    DrawDisabled(dc, m_Selected && !m_SelectedImage.Empty() ? m_SelectedImage : m_NormalImage);
    return;
  }
  // Without a selected image, a selected box draws exactly as an unselected button would.
  if (m_Selected && !m_SelectedImage.Empty()) {
    if (m_Hot || m_Pushed)
      DrawFirst(dc, {&m_SelectedHotImage, &m_SelectedImage});
    else
      DrawFirst(dc, {&m_SelectedImage});
    return;
  }
  CButtonUI::PaintStatusImage(dc);
}

}  // namespace SkinUI
