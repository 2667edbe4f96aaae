/*
 * Implements the base of the frameless skin windows. On WM_CREATE it attaches the host, registers
 * itself as notifier and message filter, sets the DPI, and builds the XML layout. It then applies
 * the initial size and rounded region, calls InitWindow, and queues "windowinit". Non-client
 * messages are answered so that no system frame or caption is drawn. Hit testing turns empty parts
 * of the caption band into a drag area. DPI changes rescale the host and reshape the window. Other
 * messages go to the host first and then to CNativeWnd.
 */
#include "uiframework/skin_window_base.h"

#include <windowsx.h>

#include "uiframework/dpi_scale.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/layout_builder.h"
#include "uiframework/load_failure.h"
#include "uiframework/resource_archive.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

CSkinWindowBase::CSkinWindowBase() = default;

CSkinWindowBase::~CSkinWindowBase() {
  // A window outliving its object would call into a half-destroyed one while
  // the controls (and their native children) are torn down: end it first.
  if (m_Hwnd && ::IsWindow(m_Hwnd)) {
    ::SetWindowLongPtrW(m_Hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_Hwnd);
    m_Hwnd = nullptr;
  }
  // Unregistering happens after the window is gone, so no message arriving during destruction can
  // reach a listener being removed.
  m_Host.RemoveNotifier(this);
  m_Host.RemoveMessageFilter(this);
}

void CSkinWindowBase::Notify(Notification& notification) {
  // Only clicks with a sender matter here, and only while the window still exists.
  if (notification.Type != kNotifyClick || !notification.Sender || !m_Hwnd) return;
  const std::wstring& name = notification.Sender->GetName();
  if (name == kCloseButton) {
    Close(IDCLOSE);
  } else if (name == kMinimizeButton) {
    // The system command is sent so that minimising and maximising behave as with the system's
    // caption buttons.
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == kMaximizeButton) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == kRestoreButton) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

// The default filter returns 0 and leaves handled untouched.
LRESULT CSkinWindowBase::MessageFilter(UINT, WPARAM, LPARAM, bool&) { return 0; }

CControlUI* CSkinWindowBase::CreateControl(const std::wstring&) { return nullptr; }

void CSkinWindowBase::OnLoadFailure(const std::wstring& reason) { ExitWithLoadFailure(reason); }

bool CSkinWindowBase::BuildContent(std::wstring& error) {
  // An archive is created from the factory before the layout is read, but only if none is set yet.
  EnsureResourceArchive(GetResourceType(), GetResourceID());
  std::wstring path = GetSkinFolder();
  // Folder "skin" and file "main.xml" give "skin\main.xml". An empty folder gives the file name
  // alone.
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += GetSkinFile();
  ByteBuffer xml;
  if (!ReadResource(path, xml)) {
    error = L"layout not found: " + path;
    return false;
  }
  LayoutDocument document;
  if (!BuildLayout(xml, this, document, error)) return false;
  // The host receives the document only after the whole layout has been built.
  m_Host.SetDocument(std::move(document));
  return true;
}

void CSkinWindowBase::ApplyRegion() {
  const WindowAttributes& attributes = m_Host.GetWindowAttributes();
  // No region is applied when the layout asks for no round corners or while the window is
  // maximised.
  if (!attributes.HasRoundCorner() || ::IsZoomed(m_Hwnd)) return;
  RECT window{};
  ::GetWindowRect(m_Hwnd, &window);
  const SIZE round = ScaleToDpi(attributes.RoundCorner(), m_Host.GetDpi());
  // One is added to the width and height because the region excludes its right and bottom edges;
  // without it, the last row and column of the window would be cut off.
  UniqueRegion region(::CreateRoundRectRgn(0, 0, window.right - window.left + 1, window.bottom - window.top + 1,
                                           round.cx, round.cy));
  // The window owns the region once it is set.
  if (region && ::SetWindowRgn(m_Hwnd, region.Get(), TRUE)) static_cast<void>(region.Release());
}

LRESULT CSkinWindowBase::HitTest(LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_Hwnd, &point);
  RECT client{};
  ::GetClientRect(m_Hwnd, &client);
  const WindowAttributes& attributes = m_Host.GetWindowAttributes();
  // The caption band is scaled to the DPI. A point in it with no control underneath gives
  // HTCAPTION, so dragging there moves the window while controls in the caption stay clickable.
  // The layout is updated first so that control positions are current.
  if (InCaption(ScaleToDpi(attributes.Caption(), m_Host.GetDpi()), SIZE{client.right, client.bottom}, point)) {
    m_Host.UpdateLayout();
    CControlUI* root = m_Host.GetRoot();
    CControlUI* target = root ? root->FindControlAt(point) : nullptr;
    if (!target) return HTCAPTION;
  }
  return HTCLIENT;
}

void CSkinWindowBase::ApplyDpiChange(int dpi, const RECT* suggested) {
  m_Host.SetDpi(dpi);
  // The suggested rectangle is used only when it is non-empty.
  if (suggested && suggested->right > suggested->left && suggested->bottom > suggested->top) {
    ::SetWindowPos(m_Hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ApplyRegion();
  OnDpiChanged(m_Host.GetDpi());
  m_Host.InvalidateAll();
}

LRESULT CSkinWindowBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      m_Host.Attach(m_Hwnd);
      m_Host.AddNotifier(this);
      m_Host.AddMessageFilter(this);
      // The DPI is set before the layout is built, so that the build works at the window's real
      // scale.
      m_Host.SetDpi(DpiOfWindow(m_Hwnd));
      std::wstring error;
      if (!BuildContent(error)) {
        OnLoadFailure(error);
        // Returning -1 from WM_CREATE makes window creation fail.
        return -1;
      }
      const SIZE size = ScaleToDpi(m_Host.GetWindowAttributes().InitialSize(), m_Host.GetDpi());
      // The layout's initial size applies only when both dimensions are positive.
      if (size.cx > 0 && size.cy > 0)
        ::SetWindowPos(m_Hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyRegion();
      InitWindow();
      // The notification is queued only if m_Hwnd is still set after InitWindow.
      if (m_Hwnd) m_Host.SendNotify(m_Host.GetRoot(), kNotifyWindowInit, 0, 0, true);
      return 0;
    }
    case WM_NCCALCSIZE:
      // No system frame: the client area is the whole window.
      if (wParam) return 0;
      break;
    case WM_NCPAINT:
      // The non-client area is never painted, so no system frame appears.
      return 0;
    case WM_NCACTIVATE:
      // Keep the system from painting an active or inactive caption.
      return ::IsIconic(m_Hwnd) ? ::DefWindowProcW(m_Hwnd, message, wParam, lParam) : TRUE;
    case WM_NCHITTEST:
      return HitTest(lParam);
    case WM_SIZE: {
      // The region is rebuilt for each new size before the host lays out. WM_SIZE always returns
      // 0, whatever the host reports.
      ApplyRegion();
      LRESULT ignored = 0;
      m_Host.HandleMessage(message, wParam, lParam, ignored);
      return 0;
    }
    case WM_DPICHANGED:
      // The low word of wParam holds the new DPI, and lParam points to the rectangle the system
      // suggests.
      ApplyDpiChange(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_NCDESTROY:
      // The host is detached here, then the message continues to CNativeWnd.
      m_Host.Detach();
      break;
    default: {
      LRESULT result = 0;
      // A message the host handles returns the host's result; otherwise it falls through to the
      // default handling.
      if (m_Host.HandleMessage(message, wParam, lParam, result)) return result;
      break;
    }
  }
  return CNativeWnd::HandleMessage(message, wParam, lParam);
}

void CSkinWindowBase::OnFinalMessage(HWND hwnd) { CNativeWnd::OnFinalMessage(hwnd); }

}  // namespace SkinUI
