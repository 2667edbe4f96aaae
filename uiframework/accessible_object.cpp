/*
 * Implements the IAccessible objects a screen reader uses for a skinned window. CAccessibleClient
 * stands for the client area, and each numbered control appears in it as a plain child id. A
 * control with its own native window is handed out as a CNativeChildObject, which forwards almost
 * everything to the system's standard object for that window. Every query turns the child VARIANT
 * into a control through the host's CAccessibleControls numbering, so these ids match the
 * WinEvents raised there. Rectangles come from the controls' layout positions mapped to screen
 * coordinates after the host updates the layout. NavigateAmong chooses the neighbour for
 * navigation.
 */
#include "uiframework/accessible_object.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "uiframework/control.h"
#include "uiframework/control_host.h"

namespace SkinUI {
namespace {

// Returned by calls that need the host once the client has been cut off from it.
constexpr HRESULT kDisconnected = RPC_E_DISCONNECTED;

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Empty text is reported as S_FALSE with a null string rather than an empty BSTR.
  if (text.empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Only a VT_I4 holding CHILDID_SELF counts as the object itself. Any other variant type falls
// through to the system object.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

RECT ToScreen(HWND hwnd, const RECT& client) {
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  ::MapWindowPoints(hwnd, nullptr, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A native child's object as the system makes it, with the parent and, where
// the layout gives one, the name of the windowless control it stands for.
// Everything else (role, value, states, location, keyboard, actions) is the
// system's.
class CNativeChildObject : public IAccessible {
 public:
  // Takes over the reference to system, which the destructor releases. It adds one on the parent
  // so the client outlives this object.
  CNativeChildObject(CAccessibleClient* parent, int id, IAccessible* system)
      : m_Parent(parent), m_Id(id), m_System(system) {
    m_Parent->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_References)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&m_References);
    // Deletes itself on the last release. The destructor is private, so Release is the only way to
    // delete it.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return count ? S_OK : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = static_cast<IDispatch*>(m_Parent);
    // The caller receives its own reference to the client.
    m_Parent->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return m_System->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return m_System->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (IsSelf(child)) {
      CControlHost* host = m_Parent->Host();
      if (!host) return kDisconnected;
      CControlUI* control = host->Accessibility().Control(m_Id);
      // The layout's name wins only when the control has an "accname". Otherwise, or when the
      // control is gone, the system's name is used.
      if (control && !control->GetAccName().empty()) return ReturnText(control->GetAccessibleName(), name);
    }
    return m_System->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return m_System->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return m_System->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return m_System->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return m_System->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return m_System->get_accHelp(child, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return m_System->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return m_System->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_System->get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override { return m_System->get_accSelection(children); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return m_System->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return m_System->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return m_System->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return m_System->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return m_System->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return m_System->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return m_System->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return m_System->put_accValue(child, value);
  }

 private:
  virtual ~CNativeChildObject() {
    m_System->Release();
    m_Parent->Release();
  }

  // Starts at 1 for the creator's reference, which ChildObject hands to its caller.
  LONG m_References = 1;
  CAccessibleClient* m_Parent;
  int m_Id;
  IAccessible* m_System;
};

// Computed as a + (b - a) / 2 so a + b cannot overflow. Example: 10 and 21 give 15.
LONG Centre(LONG a, LONG b) { return a + (b - a) / 2; }

}  // namespace

// shown is in id order. From the client itself, only first and last child lead anywhere. From a
// child, next and previous follow list order and the arrow directions use geometry. 0 means no
// target, including a start id absent from shown.
int NavigateAmong(const std::vector<NavigationItem>& shown, int from, long direction) {
  if (shown.empty()) return 0;
  if (from == CHILDID_SELF) {
    if (direction == NAVDIR_FIRSTCHILD) return shown.front().Id;
    if (direction == NAVDIR_LASTCHILD) return shown.back().Id;
    return 0;
  }
  size_t at = shown.size();
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].Id == from) at = i;
  if (at == shown.size()) return 0;
  if (direction == NAVDIR_NEXT) return at + 1 < shown.size() ? shown[at + 1].Id : 0;
  if (direction == NAVDIR_PREVIOUS) return at > 0 ? shown[at - 1].Id : 0;
  // The four arrow directions form a contiguous range. Any other direction leads nowhere.
  if (direction < NAVDIR_UP || direction > NAVDIR_RIGHT) return 0;
  // Spatial: the nearest centre that lies in the direction, the distance
  // across the direction counting double so that a neighbour in line wins.
  const RECT& origin = shown[at].Rect;
  const LONG ox = Centre(origin.left, origin.right), oy = Centre(origin.top, origin.bottom);
  int best = 0;
  long long bestScore = LLONG_MAX;
  for (const NavigationItem& item : shown) {
    if (item.Id == from) continue;
    const LONG x = Centre(item.Rect.left, item.Rect.right), y = Centre(item.Rect.top, item.Rect.bottom);
    long long along = 0, across = 0;
    switch (direction) {
      case NAVDIR_UP: along = oy - y; across = x - ox; break;
      case NAVDIR_DOWN: along = y - oy; across = x - ox; break;
      case NAVDIR_LEFT: along = ox - x; across = y - oy; break;
      default: along = x - ox; across = y - oy; break;
    }
    // Only candidates strictly ahead count. For left and right, a control directly above or below
    // is never chosen.
    if (along <= 0) continue;
    // Example: origin centre (50,50) moving right. A centre at (150,60) scores 100 + 2*10 = 120
    // and beats one at (120,110), which scores 70 + 2*60 = 190. On a tie, the lower id is kept.
    const long long score = along + 2 * std::llabs(across);
    if (score < bestScore) {
      bestScore = score;
      best = item.Id;
    }
  }
  return best;
}

CAccessibleClient::CAccessibleClient(CControlHost* host) : m_Host(host) {}

CAccessibleClient::~CAccessibleClient() = default;

HRESULT CAccessibleClient::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CAccessibleClient::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_References)); }

ULONG CAccessibleClient::Release() {
  const LONG left = ::InterlockedDecrement(&m_References);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CAccessibleClient::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CAccessibleClient::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CAccessibleClient::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CAccessibleClient::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// CHILDID_SELF resolves with a null control. A non-VT_I4 variant, a lost host or an unknown or
// destroyed id fail, and callers check m_Host to tell E_INVALIDARG from disconnection.
bool CAccessibleClient::Resolve(const VARIANT& child, int& id, CControlUI*& control) const {
  control = nullptr;
  id = 0;
  if (!m_Host || child.vt != VT_I4) return false;
  id = child.lVal;
  if (id == CHILDID_SELF) return true;
  control = m_Host->Accessibility().Control(id);
  return control != nullptr;
}

// Only controls with a native window get an object of their own. Windowless ones give null and
// stay plain child ids. The caller owns the returned reference.
IDispatch* CAccessibleClient::ChildObject(int id) {
  CControlUI* control = m_Host ? m_Host->Accessibility().Control(id) : nullptr;
  HWND native = control ? control->GetNativeWindow() : nullptr;
  if (!native) return nullptr;
  IAccessible* system = nullptr;
  if (FAILED(::CreateStdAccessibleObject(native, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&system))) ||
      !system)
    return nullptr;
  return new CNativeChildObject(this, id, system);
}

void CAccessibleClient::ToVariant(int id, VARIANT* out) {
  ::VariantInit(out);
  // A native child is returned as its object, and any other id as a VT_I4 child id.
  if (IDispatch* object = (id != CHILDID_SELF) ? ChildObject(id) : nullptr) {
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    return;
  }
  out->vt = VT_I4;
  out->lVal = id;
}

HRESULT CAccessibleClient::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!m_Host) return kDisconnected;
  // The window's own object (caption, frame) as the system makes it.
  return ::CreateStdAccessibleObject(m_Host->GetHwnd(), OBJID_WINDOW, __uuidof(IDispatch),
                                     reinterpret_cast<void**>(parent));
}

HRESULT CAccessibleClient::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!m_Host) return kDisconnected;
  *count = m_Host->Accessibility().Count();
  return S_OK;
}

HRESULT CAccessibleClient::get_accChild(VARIANT child, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  // The client itself is no child, and a windowless child gives S_FALSE through ChildObject's
  // null.
  if (id == CHILDID_SELF) return E_INVALIDARG;
  *object = ChildObject(id);
  return *object ? S_OK : S_FALSE;
}

HRESULT CAccessibleClient::get_accName(VARIANT child, BSTR* name) {
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  // The client itself is named through WindowName.
  return ReturnText(control ? control->GetAccessibleName() : m_Host->Accessibility().WindowName(), name);
}

HRESULT CAccessibleClient::get_accValue(VARIANT child, BSTR* value) {
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  return ReturnText(control ? control->GetAccessibleValue() : std::wstring(), value);
}

HRESULT CAccessibleClient::get_accDescription(VARIANT, BSTR* description) { return ReturnText(std::wstring(), description); }

HRESULT CAccessibleClient::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  ::VariantInit(role);
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  role->vt = VT_I4;
  // The client takes its role from the layout's accrole.
  role->lVal = control ? control->GetAccessibleRole() : m_Host->Accessibility().WindowRole();
  return S_OK;
}

HRESULT CAccessibleClient::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  ::VariantInit(state);
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  HWND hwnd = m_Host->GetHwnd();
  const bool windowFocused = ::GetFocus() == hwnd;
  long value = 0;
  if (control) {
    value = control->GetAccessibleState();
    // Focused is added only for windowless controls. A native child's own object reports its
    // focus.
    if (windowFocused && m_Host->Focus().Get() == control && !control->GetNativeWindow()) value |= STATE_SYSTEM_FOCUSED;
  } else {
    value = STATE_SYSTEM_FOCUSABLE;
    // The client counts as focused when the window has the keyboard focus and no control holds the
    // skin's focus.
    if (windowFocused && !m_Host->Focus().Get()) value |= STATE_SYSTEM_FOCUSED;
    if (!::IsWindowVisible(hwnd)) value |= STATE_SYSTEM_INVISIBLE;
  }
  state->vt = VT_I4;
  state->lVal = value;
  return S_OK;
}

HRESULT CAccessibleClient::get_accHelp(VARIANT, BSTR* help) { return ReturnText(std::wstring(), help); }

HRESULT CAccessibleClient::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = -1;
  return S_FALSE;
}

HRESULT CAccessibleClient::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  return ReturnText(std::wstring(), shortcut);
}

HRESULT CAccessibleClient::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  ::VariantInit(child);
  if (!m_Host) return kDisconnected;
  HWND hwnd = m_Host->GetHwnd();
  HWND focus = ::GetFocus();
  CControlUI* control = m_Host->Focus().Get();
  // With the window focused, the answer is the focused windowless control or the client. With a
  // native child focused, it is that child's object. Focus outside this window gives S_FALSE.
  if (focus == hwnd) {
    ToVariant(control && !control->GetNativeWindow() ? m_Host->Accessibility().Id(control) : CHILDID_SELF, child);
    return S_OK;
  }
  if (focus && control && control->GetNativeWindow() == focus) {
    ToVariant(m_Host->Accessibility().Id(control), child);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT CAccessibleClient::get_accSelection(VARIANT* children) {
  if (!children) return E_POINTER;
  ::VariantInit(children);
  // No selection is kept, so a connected client always answers S_FALSE.
  return m_Host ? S_FALSE : kDisconnected;
}

HRESULT CAccessibleClient::get_accDefaultAction(VARIANT child, BSTR* action) {
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  return ReturnText(control ? control->GetAccessibleAction() : std::wstring(), action);
}

HRESULT CAccessibleClient::accSelect(LONG flags, VARIANT child) {
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  // Only SELFLAG_TAKEFOCUS is supported. For the client it focuses the window.
  if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
  if (!control) {
    ::SetFocus(m_Host->GetHwnd());
    return S_OK;
  }
  if (!control->IsFocusable() || !control->IsEnabled() || !control->IsVisibleInTree()) return E_FAIL;
  m_Host->Focus().Set(control);
  return S_OK;
}

HRESULT CAccessibleClient::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  HWND hwnd = m_Host->GetHwnd();
  RECT client{};
  if (control) {
    // A hidden control reports S_FALSE with a zero rectangle. UpdateLayout runs first so that
    // GetPos is current.
    if (!control->IsVisibleInTree()) return S_FALSE;
    m_Host->UpdateLayout();
    client = control->GetPos();
  } else {
    ::GetClientRect(hwnd, &client);
  }
  const RECT screen = ToScreen(hwnd, client);
  *left = screen.left;
  *top = screen.top;
  *width = screen.right - screen.left;
  *height = screen.bottom - screen.top;
  return S_OK;
}

HRESULT CAccessibleClient::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  ::VariantInit(end);
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(start, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  // The list holds only visible controls in id order, so hidden ones are stepped over.
  m_Host->UpdateLayout();
  std::vector<NavigationItem> shown;
  for (int i = 1; i <= m_Host->Accessibility().Count(); ++i) {
    CControlUI* item = m_Host->Accessibility().Control(i);
    if (item && item->IsVisibleInTree()) shown.push_back({i, item->GetPos()});
  }
  const int target = NavigateAmong(shown, id, direction);
  if (target == 0) return S_FALSE;
  ToVariant(target, end);
  return S_OK;
}

HRESULT CAccessibleClient::accHitTest(LONG x, LONG y, VARIANT* child) {
  if (!child) return E_POINTER;
  ::VariantInit(child);
  if (!m_Host) return kDisconnected;
  HWND hwnd = m_Host->GetHwnd();
  POINT point{x, y};
  ::ScreenToClient(hwnd, &point);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  // A point outside the client gives S_FALSE with an empty variant. A point inside that misses
  // every control gives the client.
  if (!::PtInRect(&client, point)) return S_FALSE;
  m_Host->UpdateLayout();
  // Later controls paint over earlier ones (and a page comes before what it
  // holds), so the last one under the point is the one seen.
  for (int i = m_Host->Accessibility().Count(); i >= 1; --i) {
    CControlUI* item = m_Host->Accessibility().Control(i);
    if (item && item->IsVisibleInTree() && ::PtInRect(&item->GetPos(), point)) {
      ToVariant(i, child);
      return S_OK;
    }
  }
  ToVariant(CHILDID_SELF, child);
  return S_OK;
}

HRESULT CAccessibleClient::accDoDefaultAction(VARIANT child) {
  int id = 0;
  CControlUI* control = nullptr;
  if (!Resolve(child, id, control)) return m_Host ? E_INVALIDARG : kDisconnected;
  if (!control || control->GetAccessibleAction().empty()) return DISP_E_MEMBERNOTFOUND;
  if (!control->IsEnabled() || !control->IsVisibleInTree()) return E_FAIL;
  // The action is posted, so it runs after this call has returned to the screen reader.
  m_Host->Accessibility().PostAction(id);
  return S_OK;
}

// Names and values cannot be set through accessibility.
HRESULT CAccessibleClient::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT CAccessibleClient::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace SkinUI
