/*
 * Maintains one window's list of accessible controls and turns what happens to them into WinEvents
 * and posted work. TakeLayout fixes the numbering, and Id and Control convert between child ids
 * and controls. Changed, AnnounceVisibility and RaiseFocusEvent raise events, passing name and
 * value changes through m_Throttle and its timer. HandleMessage is the way back in: it answers
 * WM_GETOBJECT with the lazily made CAccessibleClient and runs the posted focus events, actions
 * and throttle ticks. Nothing is announced until AnnounceVisibility has run once with the window
 * visible.
 */
#include "uiframework/accessible_controls.h"

#include <oleacc.h>

#include <algorithm>

#include "uiframework/accessible_object.h"
#include "uiframework/attribute_parse.h"
#include "uiframework/control.h"
#include "uiframework/control_host.h"
#include "uiframework/language_table.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

CAccessibleControls::~CAccessibleControls() { ReleaseClient(); }

void CAccessibleControls::TakeLayout(CControlUI* root) {
  // A new layout drops every old id and the announced state, so the next visible layout pass
  // counts as the first.
  m_Controls.clear();
  m_Shown.clear();
  m_Announced = false;
  if (!root) return;
  // Ids follow ForEach's visiting order. The first control with a role becomes id 1.
  root->ForEach([this](CControlUI& control) {
    if (control.GetAccessibleRole() != 0) m_Controls.push_back(&control);
  });
  // Everything starts as not shown, so the first AnnounceVisibility records each visible control
  // as changed.
  m_Shown.assign(m_Controls.size(), false);
}

void CAccessibleControls::Detach(HWND hwnd) {
  if (hwnd) ::KillTimer(hwnd, kAccessibleTimer);
  ReleaseClient();
}

void CAccessibleControls::ReleaseClient() {
  // A screen reader may hold the object longer than the window lives.
  if (!m_Client) return;
  // Disconnect comes before dropping our reference because a screen reader may keep its own
  // references to the client after this.
  m_Client->Disconnect();
  m_Client->Release();
  m_Client = nullptr;
}

CAccessibleClient* CAccessibleControls::Client() {
  // Made on first request. The reference from creation is the one ReleaseClient later gives up.
  if (!m_Client) m_Client = new CAccessibleClient(&m_Host);
  return m_Client;
}

CControlUI* CAccessibleControls::Control(int id) const {
  // Ids are 1-based: id 1 is m_Controls[0]. Id 0, negative ids and ids above Count() give null, as
  // do slots emptied by ControlDestroyed.
  return (id >= 1 && id <= Count()) ? m_Controls[static_cast<size_t>(id - 1)] : nullptr;
}

int CAccessibleControls::Id(const CControlUI* control) const {
  if (!control) return 0;
  for (size_t i = 0; i < m_Controls.size(); ++i)
    if (m_Controls[i] == control) return static_cast<int>(i) + 1;
  return 0;
}

void CAccessibleControls::Changed(CControlUI* control, DWORD event) {
  // Nothing is announced before the window is first shown, nor for what is
  // not on the screen.
  const HWND hwnd = m_Host.GetHwnd();
  // m_Announced stays false until the first visible AnnounceVisibility, so changes during
  // construction raise nothing.
  if (!hwnd || !m_Announced || !control || !control->IsVisibleInTree()) return;
  const int id = Id(control);
  if (!id) return;
  if (event == EVENT_OBJECT_NAMECHANGE || event == EVENT_OBJECT_VALUECHANGE) {
    const std::uint32_t now = ::GetTickCount();
    // A refused name or value change stays pending in the throttle, and the timer is set for its
    // due time. The delay is never below USER_TIMER_MINIMUM. State changes skip the throttle
    // entirely.
    if (!m_Throttle.Offer(id, event, now)) {
      ::SetTimer(hwnd, kAccessibleTimer, std::max<UINT>(m_Throttle.NextDueIn(now), USER_TIMER_MINIMUM), nullptr);
      return;
    }
  }
  ::NotifyWinEvent(event, hwnd, OBJID_CLIENT, id);
}

void CAccessibleControls::OnThrottleTimer() {
  const HWND hwnd = m_Host.GetHwnd();
  const std::uint32_t now = ::GetTickCount();
  // Due yields (id, event) pairs whose interval has passed. Controls destroyed or hidden meanwhile
  // are dropped silently.
  for (const auto& due : m_Throttle.Due(now)) {
    CControlUI* control = Control(due.first);
    if (control && control->IsVisibleInTree()) ::NotifyWinEvent(due.second, hwnd, OBJID_CLIENT, due.first);
  }
  // The timer is re-armed while anything is still pending and killed once the throttle is empty,
  // so it does not tick idle.
  if (m_Throttle.HasPending())
    ::SetTimer(hwnd, kAccessibleTimer, std::max<UINT>(m_Throttle.NextDueIn(now), USER_TIMER_MINIMUM), nullptr);
  else
    ::KillTimer(hwnd, kAccessibleTimer);
}

void CAccessibleControls::RaiseFocusEvent(CControlUI* control) {
  const HWND hwnd = m_Host.GetHwnd();
  const int id = Id(control);
  // Posting the focus event delays it until after the current message, and with it after the
  // system's own focus event.
  if (hwnd && id) ::PostMessageW(hwnd, kMsgAccessibleFocus, static_cast<WPARAM>(id), 0);
}

void CAccessibleControls::PostAction(int id) {
  // The id is not checked here. OnAction checks it when the posted message arrives.
  if (const HWND hwnd = m_Host.GetHwnd()) ::PostMessageW(hwnd, kMsgAccessibleAction, static_cast<WPARAM>(id), 0);
}

void CAccessibleControls::OnAction(int id) {
  CControlUI* control = Control(id);
  // The checks are repeated because the control may have been destroyed, disabled or hidden
  // between posting and handling.
  if (!control || !control->IsEnabled() || !control->IsVisibleInTree()) return;
  // What a click does: the pressed control takes the focus, then acts.
  if (control->IsFocusable()) m_Host.Focus().Set(control);
  control->Activate();
}

std::wstring CAccessibleControls::WindowName() const {
  if (!m_WindowName.empty()) return m_WindowName;
  const std::wstring& layoutName = m_Host.GetWindowAttributes().Get(L"accname");
  if (!layoutName.empty()) return CLanguageTable::Instance().Apply(layoutName);
  const HWND hwnd = m_Host.GetHwnd();
  if (!hwnd) return std::wstring();
  wchar_t title[256] = {};
  ::GetWindowTextW(hwnd, title, 256);
  return title;
}

long CAccessibleControls::WindowRole() const {
  return EqualsNoCase(m_Host.GetWindowAttributes().Get(L"accrole"), L"dialog") ? ROLE_SYSTEM_DIALOG
                                                                                : ROLE_SYSTEM_CLIENT;
}

void CAccessibleControls::AnnounceVisibility() {
  const HWND hwnd = m_Host.GetHwnd();
  if (!hwnd || !::IsWindowVisible(hwnd) || !m_Host.GetRoot()) return;
  // On the first pass, controls becoming shown only update m_Shown. No SHOW or HIDE events are
  // raised then, only the dialog start.
  const bool first = !m_Announced;
  m_Announced = true;
  bool changed = false;
  std::vector<int> alerts;
  for (size_t i = 0; i < m_Controls.size(); ++i) {
    CControlUI* control = m_Controls[i];
    const bool shown = control && control->IsVisibleInTree();
    if (shown == m_Shown[i]) continue;
    m_Shown[i] = shown;
    changed = true;
    const int id = static_cast<int>(i) + 1;
    if (!shown) {
      // A control being hidden has its throttled name or value changes delivered now, ahead of its
      // HIDE event, so none arrive late for a hidden control.
      for (DWORD event : m_Throttle.TakePending(id, ::GetTickCount())) ::NotifyWinEvent(event, hwnd, OBJID_CLIENT, id);
    }
    if (!first) ::NotifyWinEvent(shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, hwnd, OBJID_CLIENT, id);
    // Alerts are collected and raised last, after the reorder event and the focus update.
    if (shown && control->IsAccessibleAlert()) alerts.push_back(id);
  }
  if (first && WindowRole() == ROLE_SYSTEM_DIALOG)
    ::NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, hwnd, OBJID_WINDOW, CHILDID_SELF);
  if (changed && !first) ::NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
  // The focus keeper is told so that it can react when its control has just been hidden.
  if (changed) m_Host.Focus().OnShownChanged();
  for (int id : alerts) ::NotifyWinEvent(EVENT_SYSTEM_ALERT, hwnd, OBJID_CLIENT, id);
}

void CAccessibleControls::ControlDestroyed(CControlUI* control) {
  // The slot is nulled rather than erased so the ids of later controls do not shift.
  for (CControlUI*& entry : m_Controls)
    if (entry == control) entry = nullptr;
}

LRESULT CAccessibleControls::NativeChildObject(HWND child, WPARAM wParam) {
  for (size_t i = 0; i < m_Controls.size(); ++i) {
    if (!child || !m_Controls[i] || m_Controls[i]->GetNativeWindow() != child) continue;
    // The loop stops at the first control whose native window matches. A child with no matching
    // control gives 0.
    IDispatch* object = Client()->ChildObject(static_cast<int>(i) + 1);
    if (!object) return 0;
    const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, object);
    // LresultFromObject keeps its own reference to the object, so the one from ChildObject is
    // released.
    object->Release();
    return result;
  }
  return 0;
}

bool CAccessibleControls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_GETOBJECT:
      // The object id is in the low 32 bits. It is cast through DWORD to LONG so that negative ids
      // such as OBJID_CLIENT compare correctly on 64-bit. Other object ids are left for default
      // handling.
      if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return false;
      result = ::LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(Client()));
      return true;
    case kMsgNativeChildObject:
      result = NativeChildObject(reinterpret_cast<HWND>(lParam), wParam);
      return true;
    case WM_TIMER:
      if (wParam != kAccessibleTimer) return false;
      OnThrottleTimer();
      result = 0;
      return true;
    case kMsgAccessibleAction:
      OnAction(static_cast<int>(wParam));
      result = 0;
      return true;
    case kMsgAccessibleFocus: {
      const HWND hwnd = m_Host.GetHwnd();
      CControlUI* focus = m_Host.Focus().Get();
      // The event is raised only if the focus is still on that control and the window still holds
      // the keyboard focus, since either may have moved since posting.
      if (focus && focus == Control(static_cast<int>(wParam)) && ::GetFocus() == hwnd)
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, static_cast<int>(wParam));
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace SkinUI
