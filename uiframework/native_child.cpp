#include "uiframework/native_child.h"

#include <oleacc.h>

#include "uiframework/skin_constants.h"

namespace SkinUI {
namespace {

// The system's window procedure of the child's class, kept on the window.
constexpr wchar_t kClassProcedure[] = L"SkinUI.NativeChild.ClassProcedure";

// A screen reader that asks the child's own window (a focus event names it)
// gets the object its parent's layout names; anything else is the class's.
LRESULT CALLBACK NativeChildProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto classProcedure = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kClassProcedure));
  if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
    const LRESULT object =
        ::SendMessageW(::GetParent(hwnd), kMsgNativeChildObject, wParam, reinterpret_cast<LPARAM>(hwnd));
    if (object) return object;
  } else if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProcedure));
    ::RemovePropW(hwnd, kClassProcedure);
  }
  return ::CallWindowProcW(classProcedure, hwnd, message, wParam, lParam);
}

}  // namespace

bool CNativeChild::Create(HWND parent, const wchar_t* windowClass, DWORD style, DWORD exStyle) {
  Destroy();
  m_Hwnd = ::CreateWindowExW(exStyle, windowClass, L"", style | WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
  if (!m_Hwnd) return false;
  const LONG_PTR classProcedure = ::GetWindowLongPtrW(m_Hwnd, GWLP_WNDPROC);
  if (::SetPropW(m_Hwnd, kClassProcedure, reinterpret_cast<HANDLE>(classProcedure)))
    ::SetWindowLongPtrW(m_Hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NativeChildProcedure));
  return true;
}

void CNativeChild::Destroy() {
  if (HWND hwnd = Get()) ::DestroyWindow(hwnd);
  m_Hwnd = nullptr;
}

void CNativeChild::Place(const RECT& rect, bool visible, bool enabled) {
  HWND hwnd = Get();
  if (!hwnd) return;
  RECT current{};
  ::GetWindowRect(hwnd, &current);
  ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&current), 2);
  if (!::EqualRect(&current, &rect))
    ::SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  const bool show = visible && rect.right > rect.left && rect.bottom > rect.top;
  // The style bit, not IsWindowVisible: the parent may be hidden itself.
  const bool shown = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != show) ::ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
  if ((::IsWindowEnabled(hwnd) != FALSE) != enabled) ::EnableWindow(hwnd, enabled);
}

}  // namespace SkinUI
