/*
 * Tracks the keyboard focus among the controls of one host window. Set changes the focus state,
 * sends KillFocus and SetFocus, and then brings the Win32 focus in line. Move cycles in tree order
 * through controls that are focusable, enabled and visible. The other hooks (native focus, window
 * focus, shown change, hidden, destroyed) clear m_Focus when its control goes away and hand focus
 * to the default control when none has it.
 */
#include "uiframework/keyboard_focus.h"

#include <algorithm>
#include <vector>

#include "uiframework/container.h"
#include "uiframework/control_host.h"

namespace SkinUI {
namespace {

// Once the keyboard has been used in one window, every window of the thread
// shows its focus: a dialog opened with a key shows it from the start.
bool g_FocusCues = false;

bool IsSelfOrDescendant(const CControlUI* control, const CControlUI* ancestor) {
  for (const CControlUI* c = control; c; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

bool CanTakeFocus(const CControlUI& control) {
  return control.IsFocusable() && control.IsEnabled() && control.IsVisibleInTree();
}

}  // namespace

bool CKeyboardFocus::ShowsCues() { return g_FocusCues; }

void CKeyboardFocus::Set(CControlUI* control) {
  // Null clears the focus. A control that cannot take focus is ignored, and the current focus
  // stays.
  if (control && !CanTakeFocus(*control)) return;
  const bool changed = control != m_Focus;
  if (changed) {
    // m_Focus is updated before either event is sent, so the handlers already see the new focus.
    CControlUI* previous = m_Focus;
    m_Focus = control;
    if (previous) {
      previous->SetFocusState(false);
      ControlEvent event{ControlEventType::KillFocus};
      previous->DoEvent(event);
    }
    if (control) {
      control->SetFocusState(true);
      ControlEvent event{ControlEventType::SetFocus};
      control->DoEvent(event);
    }
  }
  const HWND hwnd = m_Host.GetHwnd();
  if (!hwnd) return;
  // A control with its own native window receives the real Win32 focus; windowless controls share
  // the host window.
  HWND target = (control && control->GetNativeWindow()) ? control->GetNativeWindow() : hwnd;
  if (::GetFocus() != target) {
    // WM_SETFOCUS (or the native child's own event) tells screen readers.
    ::SetFocus(target);
  } else if (changed && control && !control->GetNativeWindow()) {
    m_Host.Accessibility().RaiseFocusEvent(control);
  }
}

bool CKeyboardFocus::Move(bool forward) {
  CControlUI* root = m_Host.GetRoot();
  if (!root) return false;
  // The layout is updated first, so visibility in the tree reflects the current layout.
  m_Host.UpdateLayout();
  std::vector<CControlUI*> order;
  root->ForEach([&order](CControlUI& control) {
    if (CanTakeFocus(control)) order.push_back(&control);
  });
  if (order.empty()) return false;
  const auto current = std::find(order.begin(), order.end(), m_Focus);
  size_t next = 0;
  if (current == order.end()) {
    // With no focused control in the list, Tab starts at the first control and Shift+Tab at the
    // last.
    next = forward ? 0 : order.size() - 1;
  } else {
    const size_t index = static_cast<size_t>(current - order.begin());
    // Adding size before subtracting keeps the unsigned index from going below zero. Example: with
    // 3 controls, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
  }
  g_FocusCues = true;
  Set(order[next]);
  m_Host.InvalidateAll();
  return true;
}

void CKeyboardFocus::NativeChanged(CControlUI* control) {
  if (control == m_Focus) return;
  if (m_Focus) {
    m_Focus->SetFocusState(false);
    // A native child took the focus on its own, so only the states change and no events are sent.
    // The old control is redrawn together with its ring.
    m_Focus->InvalidateWithFocusRing();
  }
  m_Focus = control;
  if (control) control->SetFocusState(true);
}

void CKeyboardFocus::OnWindowFocus() {
  if (m_Focus && !m_Focus->GetNativeWindow())
    m_Host.Accessibility().RaiseFocusEvent(m_Focus);
  else if (!m_Focus)
    GiveDefault();
}

void CKeyboardFocus::OnShownChanged() {
  // A page that took the focused control away hands the focus to its own
  // default control, so that the keyboard never ends up nowhere.
  if (!m_Focus && WindowHasKeyboard()) GiveDefault();
}

bool CKeyboardFocus::TranslateKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  switch (msg.wParam) {
    case VK_TAB:
      // GetKeyState is negative while Shift is held, so Tab alone moves forward.
      return Move(::GetKeyState(VK_SHIFT) >= 0);
    case VK_RETURN:
    case VK_SPACE:
      // Native children (edit, combo) keep their own keys.
      if (m_Focus && !m_Focus->GetNativeWindow() && msg.hwnd == m_Host.GetHwnd()) {
        g_FocusCues = true;
        return m_Focus->Activate();
      }
      return false;
    default:
      return false;
  }
}

void CKeyboardFocus::ControlDestroyed(CControlUI* control) {
  if (m_Focus == control) m_Focus = nullptr;
}

void CKeyboardFocus::ControlHidden(CControlUI* control) {
  // Hiding an ancestor also drops the focus. No KillFocus event is sent here.
  if (m_Focus && IsSelfOrDescendant(m_Focus, control)) {
    m_Focus->SetFocusState(false);
    m_Focus = nullptr;
  }
}

bool CKeyboardFocus::WindowHasKeyboard() const {
  const HWND hwnd = m_Host.GetHwnd();
  const HWND focus = ::GetFocus();
  // IsChild makes focus inside a native child count as the window having the keyboard.
  return hwnd && focus && (focus == hwnd || ::IsChild(hwnd, focus));
}

void CKeyboardFocus::GiveDefault() {
  CControlUI* root = m_Host.GetRoot();
  if (!root) return;
  CControlUI* target = nullptr;
  // The first default-focus control in ForEach order wins.
  root->ForEach([&target](CControlUI& control) {
    if (!target && control.IsDefaultFocus() && CanTakeFocus(control)) target = &control;
  });
  if (target) Set(target);
}

}  // namespace SkinUI
