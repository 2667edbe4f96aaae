#pragma once
// The accessible object (MSAA IAccessible) of a window's client area: what a
// screen reader sees of the windowless controls. Its children are the
// controls of the layout that have a role, in layout order, as simple
// elements with the ids 1..n (fixed for the life of the layout); the controls
// of pages not shown are there with the invisible and offscreen states. A
// native child (edit, combo box) is a child object of its own: the system's
// object of that window, with the layout's name where the system has none.
//
// The host creates the object on the first WM_GETOBJECT and disconnects it
// when it goes; calls that arrive later (a screen reader may hold the object
// longer than the window lives) fail with RPC_E_DISCONNECTED. Every call
// arrives on the window's (UI) thread: the thread's apartment marshals calls
// from other processes. Default actions are posted to the window and run
// after the call has returned, as a click would.
#include <windows.h>

#include <oleacc.h>

#include <vector>

namespace SkinUI {

class CControlHost;
class CControlUI;

class CAccessibleClient : public IAccessible {
 public:
  explicit CAccessibleClient(CControlHost* host);
  CAccessibleClient(const CAccessibleClient&) = delete;
  CAccessibleClient& operator=(const CAccessibleClient&) = delete;

  // The host is gone; every later call fails.
  void Disconnect() { m_Host = nullptr; }
  CControlHost* Host() const { return m_Host; }
  // The child's object as a screen reader gets it: for a native child the
  // system's object (with an AddRef), otherwise null (a simple element).
  IDispatch* ChildObject(int id);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch: not used by accessibility clients.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

 private:
  virtual ~CAccessibleClient();
  // Resolves a VARIANT child id: 0 for the client itself, the control's id
  // otherwise; false when the host is gone or the id is not one of ours.
  bool Resolve(const VARIANT& child, int& id, CControlUI*& control) const;
  // id as a VARIANT: VT_DISPATCH for a native child's object, VT_I4 else.
  void ToVariant(int id, VARIANT* out);

  LONG m_References = 1;
  CControlHost* m_Host;
};

// Where accNavigate goes among the shown children, by their pixel
// rectangles in layout order: NAVDIR_NEXT/PREVIOUS by order,
// NAVDIR_UP/DOWN/LEFT/RIGHT to the nearest child whose centre lies that way,
// NAVDIR_FIRSTCHILD/LASTCHILD from the client (from = 0). Returns the id, or
// 0 when there is none.
struct NavigationItem {
  int Id;
  RECT Rect;
};
int NavigateAmong(const std::vector<NavigationItem>& shown, int from, long direction);

}  // namespace SkinUI
