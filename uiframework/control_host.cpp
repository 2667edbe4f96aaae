/*
 * Runs a window's control tree. It owns the root and fonts from a layout document, lays the tree
 * out in layout units when a pass is flagged, paints through a back buffer, and turns window
 * messages into control events: hover, capture-based clicks, timers, and native-child commands and
 * colours. Notifications reach registered listeners either at once or through a locked queue that
 * is drained one item per posted message, so worker threads can post them too. Controls report
 * their destruction and hiding so the host can forget hot, captured, focused and timer references.
 * Attach comes first, then SetDocument; after that HandleMessage and TranslateMessage feed it
 * messages.
 */
#include "uiframework/control_host.h"

#include <windowsx.h>

#include <algorithm>

#include "uiframework/container.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/high_contrast.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {
namespace {

// Hosts with a window, for message loops to find the host of a message.
// UI thread only.
std::vector<CControlHost*>& AttachedHosts() {
  // A host joins this list in Attach (when given a window) and leaves it in Detach;
  // TranslateMessage searches it.
  static std::vector<CControlHost*> hosts;
  return hosts;
}

bool IsSelfOrDescendant(const CControlUI* control, const CControlUI* ancestor) {
  // The walk follows parent links, so a hidden container also covers every control placed inside
  // it.
  for (const CControlUI* c = control; c; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

}  // namespace

CControlHost::CControlHost() = default;

CControlHost::~CControlHost() {
  // Controls report their destruction here; tear them down while the rest of
  // the host still exists.
  m_Root.reset();
  Detach();
}

void CControlHost::Attach(HWND hwnd) {
  // Detaching first means a repeated Attach leaves no duplicate list entry and no timers on the
  // old window.
  Detach();
  {
    // PostNotify reads the handle on worker threads.
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Hwnd = hwnd;
  }
  if (hwnd) AttachedHosts().push_back(this);
  // The high-contrast state is read when the window is attached and again on setting or colour
  // changes.
  m_HighContrast = IsHighContrastOn();
}

void CControlHost::Detach() {
  auto& hosts = AttachedHosts();
  // Detach also runs from the destructor and from every Attach, so it must cope with a host that
  // was never attached.
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_QueueLock);
    hwnd = m_Hwnd;
    m_Hwnd = nullptr;
    // Clearing the queue under the lock means a message that is already posted finds nothing to
    // deliver.
    m_Queue.clear();
  }
  // The native timers belong to the window, which may outlive the host's use of it.
  for (const TimerEntry& entry : m_Timers) ::KillTimer(hwnd, entry.NativeId);
  m_Timers.clear();
  m_TrackingMouse = false;
  m_Accessibility.Detach(hwnd);
}

void CControlHost::SetDocument(LayoutDocument document) {
  // The old tree goes first, while this host is still whole, because each control reports its
  // destruction here.
  m_Root.reset();
  m_Window = std::move(document.Window);
  m_Fonts = CFontTable();
  m_Fonts.SetDpi(m_Dpi);
  for (const FontDefinition& font : document.Fonts) m_Fonts.Add(font.Id, font.Style, font.IsDefault);
  m_Root = std::move(document.Root);
  // Accessibility lets go of the old tree even when the new document has no root.
  m_Accessibility.TakeLayout(nullptr);
  if (!m_Root) return;
  m_Root->SetHost(this, nullptr);
  // DoInit runs on every control only after the whole tree has its host, so controls can find one
  // another.
  m_Root->ForEach([](CControlUI& control) { control.DoInit(); });
  m_Accessibility.TakeLayout(m_Root.get());
  NeedUpdate();
}

void CControlHost::SetDpi(int dpi) {
  // The value is adjusted by SaneDpi before use, and an unchanged DPI does nothing.
  dpi = SaneDpi(dpi);
  if (dpi == m_Dpi) return;
  m_Dpi = dpi;
  m_Fonts.SetDpi(dpi);
  // Native children still hold the old fonts, which are gone now.
  if (m_Root) m_Root->ForEach([](CControlUI& control) { control.SyncNative(); });
  NeedUpdate();
}

CControlUI* CControlHost::FindControl(const std::wstring& name) const {
  return m_Root ? m_Root->FindByName(name) : nullptr;
}

SIZE CControlHost::MeasureText(int fontId, const std::wstring& text) {
  // Empty text measures 0x0 without creating a device context. DT_NOPREFIX makes an ampersand
  // count as a character, and the size assumes a single line.
  if (text.empty()) return SIZE{};
  ScopedScreenDC screen;
  UniqueMemoryDC memory(screen.Get());
  ScopedSelectObject select(memory.Get(), GetFont(fontId));
  RECT box{0, 0, 0, 0};
  ::DrawTextW(memory.Get(), text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return SIZE{box.right - box.left, box.bottom - box.top};
}

void CControlHost::NeedUpdate() {
  // Invalidating the window makes the next WM_PAINT run the layout pass through OnPaint. Without a
  // window only the flag is set.
  m_NeedUpdate = true;
  if (m_Hwnd) ::InvalidateRect(m_Hwnd, nullptr, FALSE);
}

void CControlHost::Invalidate(const RECT& rect) {
  if (m_Hwnd) ::InvalidateRect(m_Hwnd, &rect, FALSE);
}

void CControlHost::InvalidateAll() {
  if (m_Hwnd) ::InvalidateRect(m_Hwnd, nullptr, FALSE);
}

void CControlHost::Layout(const RECT& rect) {
  // The flag is cleared before the pass, so a NeedUpdate raised during the pass (by SyncNative,
  // say) asks for another one and is not lost.
  m_NeedUpdate = false;
  if (!m_Root) return;
  // The tree is placed in layout units and each control scaled from there,
  // so every edge is within half a pixel of its 96-DPI place times the scale
  // (scaling each size and margin on its own would add their roundings up).
  // The root keeps the exact area.
  m_Root->SetLayoutPos(UnscaleFromDpi(rect, m_Dpi));
  m_Root->SetPos(rect);
  // Native children are positioned only once every control has its final rectangle.
  m_Root->ForEach([](CControlUI& control) { control.SyncNative(); });
  InvalidateAll();
  // A full repaint follows every layout pass, and visibility changes are then announced to
  // accessibility.
  m_Accessibility.AnnounceVisibility();
}

void CControlHost::UpdateLayout() {
  if (!m_NeedUpdate || !m_Root) return;
  if (!m_Hwnd) {
    // Off-screen: lay out again in the area used last time.
    Layout(m_Root->GetPos());
    return;
  }
  RECT client{};
  ::GetClientRect(m_Hwnd, &client);
  Layout(client);
}

void CControlHost::Render(HDC dc, const RECT& clip) {
  // When the root is hidden, OnPaint's background fill is all that shows.
  if (m_Root && m_Root->IsVisible()) m_Root->Paint(dc, clip);
}

void CControlHost::OnPaint() {
  // Lay out before BeginPaint: a layout pass invalidates the window, and an
  // invalidation inside the paint would survive it and paint everything twice.
  UpdateLayout();
  ScopedPaint paint(m_Hwnd);
  RECT client{};
  ::GetClientRect(m_Hwnd, &client);
  const SIZE size{client.right, client.bottom};
  // A minimised or empty client area paints nothing.
  if (size.cx <= 0 || size.cy <= 0) return;
  // Everything is drawn into a back buffer and copied once: no flicker.
  if (!m_BackBuffer || m_BackSize.cx != size.cx || m_BackSize.cy != size.cy) {
    m_BackBuffer.Reset(::CreateCompatibleBitmap(paint.DC(), size.cx, size.cy));
    m_BackSize = size;
  }
  UniqueMemoryDC memory(paint.DC());
  ScopedSelectObject select(memory.Get(), m_BackBuffer.Get());
  // Only the invalid area is filled, rendered and copied; the rest of the buffer is stale but
  // never shown.
  const RECT& area = paint.PaintRect();
  ::FillRect(memory.Get(), &area,
             m_HighContrast ? ::GetSysColorBrush(COLOR_WINDOW) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  {
    // Restoring the DC removes the clip rectangle, so the next paint into the buffer is not
    // limited to this one's area.
    ScopedSaveDC state(memory.Get());
    ::IntersectClipRect(memory.Get(), area.left, area.top, area.right, area.bottom);
    Render(memory.Get(), area);
  }
  ::BitBlt(paint.DC(), area.left, area.top, area.right - area.left, area.bottom - area.top, memory.Get(), area.left,
           area.top, SRCCOPY);
}

void CControlHost::AddNotifier(INotifyListener* listener) {
  // A null listener is ignored and one already registered is not added twice, so it is notified
  // once per notification.
  if (listener && std::find(m_Notifiers.begin(), m_Notifiers.end(), listener) == m_Notifiers.end())
    m_Notifiers.push_back(listener);
}

void CControlHost::RemoveNotifier(INotifyListener* listener) {
  m_Notifiers.erase(std::remove(m_Notifiers.begin(), m_Notifiers.end(), listener), m_Notifiers.end());
}

void CControlHost::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam, bool async) {
  Notification notification;
  notification.Type = type;
  notification.Sender = sender;
  notification.wParam = wParam;
  notification.lParam = lParam;
  SendNotify(notification, async);
}

void CControlHost::SendNotify(Notification& notification, bool async) {
  // A timestamp the caller already set is kept. The cursor position is given in client coordinates
  // only when there is a window.
  if (notification.Timestamp == 0) notification.Timestamp = ::GetTickCount();
  if (m_Hwnd) {
    POINT cursor{};
    if (::GetCursorPos(&cursor) && ::ScreenToClient(m_Hwnd, &cursor)) notification.Point = cursor;
  }
  if (async) {
    PostNotify(notification);
    return;
  }
  DeliverNotify(notification);
}

void CControlHost::PostNotify(Notification notification) {
  // Callable from any thread: the lock guards both the queue and the handle. Without a window the
  // item is queued but no message is posted, and Detach later discards it.
  if (notification.Timestamp == 0) notification.Timestamp = ::GetTickCount();
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.push_back(std::move(notification));
    hwnd = m_Hwnd;
  }
  // One message per notification keeps them in order with other messages.
  if (hwnd) ::PostMessageW(hwnd, kMsgAsyncNotify, 0, 0);
}

void CControlHost::DeliverNotify(Notification& notification) {
  // A listener may remove itself (or others) while being notified.
  const std::vector<INotifyListener*> listeners = m_Notifiers;
  for (INotifyListener* listener : listeners) {
    if (std::find(m_Notifiers.begin(), m_Notifiers.end(), listener) != m_Notifiers.end())
      listener->Notify(notification);
  }
}

void CControlHost::AddMessageFilter(IMessageFilter* filter) {
  // Duplicate and null filters are ignored.
  if (filter && std::find(m_Filters.begin(), m_Filters.end(), filter) == m_Filters.end())
    m_Filters.push_back(filter);
}

void CControlHost::RemoveMessageFilter(IMessageFilter* filter) {
  m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

bool CControlHost::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!m_Hwnd || !control) return false;
  // A timer that is already running keeps its original interval; this returns true without
  // re-arming it.
  if (HasTimer(control, id)) return true;
  // Native ids come from a per-host counter, so two controls using the same id do not collide on
  // the window.
  const UINT_PTR nativeId = m_NextNativeTimer++;
  if (!::SetTimer(m_Hwnd, nativeId, elapseMs, nullptr)) return false;
  m_Timers.push_back({control, id, nativeId});
  return true;
}

bool CControlHost::KillTimer(CControlUI* control, UINT id) {
  // Returns true only when the timer was registered; the loop returns right after the erase, so
  // the invalidated iterator is never used.
  for (auto it = m_Timers.begin(); it != m_Timers.end(); ++it) {
    if (it->Control == control && it->Id == id) {
      if (m_Hwnd) ::KillTimer(m_Hwnd, it->NativeId);
      m_Timers.erase(it);
      return true;
    }
  }
  return false;
}

void CControlHost::KillTimers(CControlUI* control) {
  for (auto it = m_Timers.begin(); it != m_Timers.end();) {
    if (it->Control == control) {
      if (m_Hwnd) ::KillTimer(m_Hwnd, it->NativeId);
      it = m_Timers.erase(it);
    } else {
      ++it;
    }
  }
}

bool CControlHost::HasTimer(const CControlUI* control, UINT id) const {
  return std::any_of(m_Timers.begin(), m_Timers.end(),
                     [&](const TimerEntry& entry) { return entry.Control == control && entry.Id == id; });
}

CControlUI* CControlHost::FindNativeOwner(HWND child) const {
  // The search walks the whole tree on each message and returns the first control that owns the
  // handle.
  CControlUI* owner = nullptr;
  if (m_Root && child) {
    m_Root->ForEach([&](CControlUI& control) {
      if (!owner && control.GetNativeWindow() == child) owner = &control;
    });
  }
  return owner;
}

void CControlHost::SetHot(CControlUI* control, POINT point) {
  // The old control's MouseLeave comes before the new one's MouseEnter. m_Hot is cleared first, so
  // a leave handler that looks at the host does not see the old control as hot.
  if (control == m_Hot) return;
  if (m_Hot) {
    ControlEvent leave{ControlEventType::MouseLeave, point};
    CControlUI* previous = m_Hot;
    m_Hot = nullptr;
    previous->DoEvent(leave);
  }
  m_Hot = control;
  if (control) {
    ControlEvent enter{ControlEventType::MouseEnter, point};
    control->DoEvent(enter);
  }
}

bool CControlHost::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Returns true when the message was consumed and result holds its reply, or false to let default
  // processing continue. Accessibility gets the first look at each message.
  if (!m_Hwnd) return false;
  if (m_Accessibility.HandleMessage(message, wParam, lParam, result)) return true;
  switch (message) {
    case WM_ERASEBKGND:
      // Painting covers the whole invalid area from the back buffer, so erasing would only add
      // flicker.
      result = 1;
      return true;
    case WM_PAINT:
      OnPaint();
      result = 0;
      return true;
    case WM_SIZE:
      // WM_SIZE is also passed on (false) so the window still sees it.
      NeedUpdate();
      return false;
    case WM_TIMER:
      if (!OnTimer(wParam)) return false;
      result = 0;
      return true;
    case kMsgAsyncNotify:
      DeliverQueuedNotify();
      result = 0;
      return true;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      // Re-reading the setting and repainting everything lets the high-contrast paths in the
      // controls take effect.
      m_HighContrast = IsHighContrastOn();
      InvalidateAll();
      return false;
    case WM_SETFOCUS:
      m_Focus.OnWindowFocus();
      return false;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (!OnMouse(message, lParam)) return false;
      result = 0;
      return true;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      return OnNativeChild(message, wParam, lParam, result);
    default:
      return false;
  }
}

void CControlHost::DeliverQueuedNotify() {
  // One posted message delivers one queued item. An empty queue, after Detach cleared it for
  // example, returns quietly. Delivery happens outside the lock, so listeners can post more.
  Notification notification;
  {
    std::lock_guard<std::mutex> lock(m_QueueLock);
    if (m_Queue.empty()) return;
    notification = std::move(m_Queue.front());
    m_Queue.pop_front();
  }
  DeliverNotify(notification);
}

// A native id that is not in the list returns false, so the window's own timers still reach its
// handler.
bool CControlHost::OnTimer(WPARAM nativeId) {
  for (const TimerEntry& entry : m_Timers) {
    if (entry.NativeId == nativeId) {
      ControlEvent event{ControlEventType::Timer};
      event.wParam = entry.Id;
      event.Timestamp = ::GetTickCount();
      // The handler may kill or add timers; do not touch the list after.
      entry.Control->DoEvent(event);
      return true;
    }
  }
  return false;
}

// True when the message was the control's (not to be passed on).
bool CControlHost::OnMouse(UINT message, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEMOVE: {
      // Layout runs first, so hit testing uses current rectangles. Leave tracking is requested
      // once and renewed after each WM_MOUSELEAVE.
      UpdateLayout();
      if (!m_TrackingMouse) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_Hwnd;
        m_TrackingMouse = ::TrackMouseEvent(&track) != FALSE;
      }
      CControlUI* target = m_Root ? m_Root->FindControlAt(point) : nullptr;
      if (target && !target->IsEnabled()) target = nullptr;
      // During capture only the captured control can be hot. Its pushed look follows whether the
      // pointer is over it, so dragging off and back toggles it.
      if (m_Captured) target = (target == m_Captured) ? target : nullptr;
      SetHot(target, point);
      if (m_Captured) m_Captured->SetPushedState(target == m_Captured);
      return false;
    }
    case WM_MOUSELEAVE:
      m_TrackingMouse = false;
      // While a control holds capture, leaving the window keeps its hover; WM_LBUTTONUP or a
      // capture change resolves it.
      if (!m_Captured) SetHot(nullptr, POINT{-1, -1});
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      UpdateLayout();
      CControlUI* target = m_Root ? m_Root->FindControlAt(point) : nullptr;
      if (!target || !target->IsEnabled()) return false;
      m_Captured = target;
      ::SetCapture(m_Hwnd);
      SetHot(target, point);
      if (target->IsFocusable()) m_Focus.Set(target);
      ControlEvent event{ControlEventType::ButtonDown, point};
      event.Timestamp = ::GetTickCount();
      target->DoEvent(event);
      return true;
    }
    case WM_LBUTTONUP: {
      CControlUI* target = m_Captured;
      // Capture is cleared before dispatch, and ButtonUp goes to the captured control wherever the
      // pointer is.
      m_Captured = nullptr;
      if (::GetCapture() == m_Hwnd) ::ReleaseCapture();
      if (!target) return false;
      ControlEvent event{ControlEventType::ButtonUp, point};
      event.Timestamp = ::GetTickCount();
      target->DoEvent(event);
      return true;
    }
    case WM_CAPTURECHANGED:
      // A capture change names the window taking capture in lParam. Only a change to another
      // window cancels the press; the host's own capture is left alone.
      if (m_Captured && reinterpret_cast<HWND>(lParam) != m_Hwnd) {
        m_Captured->SetPushedState(false);
        m_Captured = nullptr;
      }
      return false;
    default:
      return false;
  }
}

// Commands and colours of the native children (edit, combo box).
bool CControlHost::OnNativeChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_COMMAND) {
    // WM_COMMAND with no control handle comes from a menu or an accelerator, not a native child.
    // HIWORD(wParam) is the child's notification code.
    if (lParam == 0) return false;
    CControlUI* owner = FindNativeOwner(reinterpret_cast<HWND>(lParam));
    if (!owner) return false;
    owner->OnNativeCommand(HIWORD(wParam));
    result = 0;
    return true;
  }
  CControlUI* owner = FindNativeOwner(reinterpret_cast<HWND>(lParam));
  HBRUSH brush = owner ? owner->OnNativeColor(reinterpret_cast<HDC>(wParam)) : nullptr;
  // A null brush lets the default colouring apply.
  if (!brush) return false;
  result = reinterpret_cast<LRESULT>(brush);
  return true;
}

bool CControlHost::TranslateMessage(const MSG& msg) {
  if (!msg.hwnd) return false;
  // The walk goes up from the target window until it reaches an attached host. It stops at the
  // first non-child window, because GetParent of a top-level window returns its owner, which
  // belongs to another window.
  for (HWND hwnd = msg.hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    for (CControlHost* host : AttachedHosts()) {
      if (host->m_Hwnd == hwnd) return host->PreTranslate(msg);
    }
    if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return false;
}

bool CControlHost::PreTranslate(const MSG& msg) {
  // Filters run over a copy, so one may remove itself. The first filter that reports the message
  // handled ends the search; otherwise keyboard focus handling gets the message.
  const std::vector<IMessageFilter*> filters = m_Filters;
  for (IMessageFilter* filter : filters) {
    bool handled = false;
    filter->MessageFilter(msg.message, msg.wParam, msg.lParam, handled);
    if (handled) return true;
  }
  return m_Focus.TranslateKey(msg);
}

void CControlHost::ControlDestroyed(CControlUI* control) {
  KillTimers(control);
  m_Accessibility.ControlDestroyed(control);
  m_Focus.ControlDestroyed(control);
  if (m_Hot == control) m_Hot = nullptr;
  if (m_Captured == control) m_Captured = nullptr;
  // The lock is needed because the queue is shared with threads calling PostNotify. Queued
  // notifications still go out, but with a null sender.
  std::lock_guard<std::mutex> lock(m_QueueLock);
  for (Notification& queued : m_Queue)
    if (queued.Sender == control) queued.Sender = nullptr;
}

void CControlHost::ControlHidden(CControlUI* control) {
  // The hot look is turned off directly, without a MouseLeave event. Capture and focus held by the
  // control or anything inside it are released in the same way.
  if (m_Hot && IsSelfOrDescendant(m_Hot, control)) {
    CControlUI* hot = m_Hot;
    m_Hot = nullptr;
    hot->SetHotState(false);
  }
  if (m_Captured && IsSelfOrDescendant(m_Captured, control)) {
    m_Captured->SetPushedState(false);
    m_Captured = nullptr;
  }
  m_Focus.ControlHidden(control);
}

}  // namespace SkinUI
