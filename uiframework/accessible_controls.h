#pragma once
// CAccessibleControls: one window's controls as a screen reader meets them.
// It numbers the controls that have an accessible role (1..Count(), in
// layout order, when the layout is taken), answers WM_GETOBJECT for the
// client area with a CAccessibleClient (accessible_object.h) and for each
// native child's own window with that child's object, carries out default
// actions posted by that object, and raises the WinEvents: focus among
// windowless controls, show/hide/reorder when what is shown changes (a
// page), alerts for "accalert" controls that appear, dialog start for a
// window whose layout says accrole="dialog", state, name and value changes
// (the last two at most once per kAccessibleEventIntervalMs per control).
// Part of CControlHost (one per window, reached through
// CControlHost::Accessibility); UI thread only.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uiframework/event_throttle.h"

namespace SkinUI {

class CAccessibleClient;
class CControlHost;
class CControlUI;

// Name changes and value changes of one control reach screen readers at most
// this often.
inline constexpr std::uint32_t kAccessibleEventIntervalMs = 1000;

class CAccessibleControls {
 public:
  explicit CAccessibleControls(CControlHost& host) : m_Host(host) {}
  ~CAccessibleControls();
  CAccessibleControls(const CAccessibleControls&) = delete;
  CAccessibleControls& operator=(const CAccessibleControls&) = delete;

  // Numbers the controls of a new layout (none for null); nothing is
  // announced until the window is first laid out while visible.
  void TakeLayout(CControlUI* root);
  // The window goes: its timer, and the client object, which a screen reader
  // may hold longer than the window lives (later calls fail).
  void Detach(HWND hwnd);

  int Count() const { return static_cast<int>(m_Controls.size()); }
  // Null for an id that is not (or no longer) a control.
  CControlUI* Control(int id) const;
  // 0 when the control has no accessible role.
  int Id(const CControlUI* control) const;

  // A state, name or value change of a shown control.
  void Changed(CControlUI* control, DWORD event);
  // The focus event of a windowless control, raised once the caller's
  // message has been handled: when the window itself has just taken the
  // focus, the system announces the window's client after that message, and
  // the control's event must come last.
  void RaiseFocusEvent(CControlUI* control);
  // Runs the control's default action (focus, then what a click does) once
  // the caller's message has been handled.
  void PostAction(int id);
  // After a layout pass: what became shown or hidden since the last one.
  void AnnounceVisibility();

  // The client's name: the one set here, else the layout's "accname" window
  // attribute, else the window text.
  std::wstring WindowName() const;
  void SetWindowName(const std::wstring& name) { m_WindowName = name; }
  long WindowRole() const;

  void ControlDestroyed(CControlUI* control);

  // WM_GETOBJECT, the throttle's timer and the posted focus events and
  // actions. True when handled, with its result.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  CAccessibleClient* Client();
  LRESULT NativeChildObject(HWND child, WPARAM wParam);
  void OnAction(int id);
  void OnThrottleTimer();
  void ReleaseClient();

  CControlHost& m_Host;
  std::vector<CControlUI*> m_Controls;  // child id - 1; null once destroyed
  std::vector<bool> m_Shown;            // as last announced
  bool m_Announced = false;             // the first visible layout is announced
  std::wstring m_WindowName;
  CAccessibleClient* m_Client = nullptr;  // one reference, made on demand
  CEventThrottle m_Throttle{kAccessibleEventIntervalMs};
};

}  // namespace SkinUI
