#pragma once
// CKeyboardFocus: which of one window's controls has the keyboard, and the
// keys that move or use it: Tab and Shift+Tab walk the enabled, shown,
// focusable controls in tree order; Enter and Space press the focused
// windowless control (native children keep their own keys). A window or page
// that opens with nothing focused gives the focus to its "defaultfocus"
// control. Part of CControlHost (one per window, reached through
// CControlHost::Focus); UI thread only.
#include <windows.h>

namespace SkinUI {

class CControlHost;
class CControlUI;

class CKeyboardFocus {
 public:
  explicit CKeyboardFocus(CControlHost& host) : m_Host(host) {}
  CKeyboardFocus(const CKeyboardFocus&) = delete;
  CKeyboardFocus& operator=(const CKeyboardFocus&) = delete;

  CControlUI* Get() const { return m_Focus; }
  // Focus to a focusable, enabled, shown control (null: to none; anything
  // else is ignored). The window, or the control's native child, takes the
  // system's focus, which tells screen readers; a windowless control in a
  // window that has it already is announced through the host's
  // accessibility.
  void Set(CControlUI* control);
  // The next (or previous) control in tab order, wrapping around; false when
  // nothing can take the focus.
  bool Move(bool forward);
  // A native child took the focus by itself (clicked).
  void NativeChanged(CControlUI* control);
  // Focus rectangles appear once the keyboard has been used (in any window
  // of the program).
  static bool ShowsCues();

  // The window got the system's focus (WM_SETFOCUS): the control that holds
  // the focus is announced, or, when none does, the default one takes it.
  void OnWindowFocus();
  // What is shown changed (a page): when nothing holds the focus any more and
  // the window has the keyboard, the page's default control takes it.
  void OnShownChanged();
  // A key of the window's message loop; true when it was used and must not
  // be dispatched.
  bool TranslateKey(const MSG& msg);

  // The control goes: the focus is dropped when it (or, when hidden, one of
  // its descendants) holds it.
  void ControlDestroyed(CControlUI* control);
  void ControlHidden(CControlUI* control);

 private:
  bool WindowHasKeyboard() const;
  void GiveDefault();

  CControlHost& m_Host;
  CControlUI* m_Focus = nullptr;
};

}  // namespace SkinUI
