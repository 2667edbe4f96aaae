#pragma once
// CControlUI: the windowless control every layout element becomes. It owns its
// look (colours, background image, border) and its box (position, fixed size,
// padding); the hosting window's CControlHost lays it out, paints it, routes
// mouse, keyboard and timer events to it and carries its notifications.
// UI thread only.
#include <windows.h>

#include <functional>
#include <string>

#include "uiframework/image_spec.h"

namespace SkinUI {

class CControlHost;
class CContainerUI;

enum class ControlEventType { MouseEnter, MouseLeave, ButtonDown, ButtonUp, Timer, SetFocus, KillFocus };

struct ControlEvent {
  ControlEventType Type;
  POINT Point{};     // client coordinates, for mouse events
  WPARAM wParam = 0;  // timer id for Timer
  LPARAM lParam = 0;
  DWORD Timestamp = 0;
};

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // Class name as layouts and the application see it ("Control", "Button"...).
  virtual std::wstring GetClass() const;
  // This object as the named class, or null: lets callers check a control's
  // kind by name ("SequenceLabel") without RTTI across modules.
  virtual void* GetInterface(const std::wstring& name);
  // Called once the whole layout is built and attached to a host.
  virtual void DoInit();
  virtual void DoEvent(ControlEvent& event);
  // Layout attributes; unknown names are ignored.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

  // Box and layout. Layout passes place controls in layout units (96-DPI
  // pixels: the units of every size, margin and inset a layout gives); the
  // control's pixel rectangle, which painting and hit testing use, is that
  // rectangle scaled by the hosting window's DPI.
  virtual void SetLayoutPos(const RECT& rect);
  const RECT& GetLayoutPos() const { return m_LayoutPos; }
  // The pixel rectangle in the window's client area.
  virtual void SetPos(const RECT& rect);
  const RECT& GetPos() const { return m_Pos; }
  // The hosting window's DPI (96 without a host).
  int GetDpi() const;
  int GetFixedWidth() const { return m_FixedWidth; }
  int GetFixedHeight() const { return m_FixedHeight; }
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  const RECT& GetPadding() const { return m_Padding; }
  void SetPadding(const RECT& padding);
  bool IsCentered() const { return m_Centered; }

  // Tree.
  virtual void SetHost(CControlHost* host, CContainerUI* parent);
  CControlHost* GetHost() const { return m_Host; }
  CContainerUI* GetParent() const { return m_Parent; }
  virtual CControlUI* FindByName(const std::wstring& name);
  // The deepest visible control at the point that takes mouse input.
  virtual CControlUI* FindControlAt(POINT point);
  // Visits this control and, for containers, every descendant in tree order.
  virtual void ForEach(const std::function<void(CControlUI&)>& visit);

  // State.
  const std::wstring& GetName() const { return m_Name; }
  void SetName(const std::wstring& name) { m_Name = name; }
  virtual std::wstring GetText() const { return m_Text; }
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetUserData() const { return m_UserData; }
  void SetUserData(const std::wstring& data) { m_UserData = data; }
  bool IsVisible() const { return m_Visible; }
  virtual void SetVisible(bool visible);
  // Visible and on the selected page of every enclosing tab layout.
  bool IsVisibleInTree() const;
  bool IsEnabled() const { return m_Enabled; }
  virtual void SetEnabled(bool enabled);
  bool IsFocused() const;
  void SetFocus();
  bool IsHot() const { return m_Hot; }
  bool IsPushed() const { return m_Pushed; }

  // Look.
  DWORD GetBkColor() const { return m_BkColor; }
  void SetBkColor(DWORD argb);
  const std::wstring& GetBkImage() const { return m_BkImageText; }
  // Keeps the current image when the text is unchanged.
  void SetBkImage(const std::wstring& image);

  // Per-control timers of the hosting window; an active timer is not re-armed.
  bool SetTimer(UINT id, UINT elapseMs);
  bool KillTimer(UINT id);

  // Input: whether mouse and keyboard input reach this control, and the
  // reaction to a click or to Enter/Space while focused.
  virtual bool IsMouseTarget() const { return false; }
  virtual bool IsFocusable() const { return false; }
  virtual bool Activate() { return false; }
  // Controls backed by a native child window (edit, combo box): positions
  // and shows it after a layout pass, and receives its WM_COMMAND codes and
  // WM_CTLCOLOR* requests through the host.
  virtual void SyncNative() {}
  virtual HWND GetNativeWindow() const { return nullptr; }
  virtual void OnNativeCommand(UINT) {}
  virtual HBRUSH OnNativeColor(HDC) { return nullptr; }

  // Accessibility: what a screen reader is told about this control. A role
  // of 0 keeps the control out of the window's accessible tree. The name is
  // the layout's "accname" when it gives one (for controls that show only a
  // picture), else the text; both pass through the language table.
  virtual long GetAccessibleRole() const;
  virtual std::wstring GetAccessibleName() const;
  // The states the control knows itself (unavailable, checked, pressed...);
  // the host adds focus and visibility.
  virtual long GetAccessibleState() const;
  virtual std::wstring GetAccessibleValue() const { return std::wstring(); }
  // The name of what Activate does; empty when it does nothing.
  virtual std::wstring GetAccessibleAction() const { return std::wstring(); }
  const std::wstring& GetAccName() const { return m_AccName; }
  // "accalert": showing this control is announced (EVENT_SYSTEM_ALERT).
  bool IsAccessibleAlert() const { return m_AccAlert; }
  // "defaultfocus": takes the focus when its window or page appears and
  // nothing else holds it.
  bool IsDefaultFocus() const { return m_DefaultFocus; }

  void Invalidate();
  // The control and the focus indicator drawn around it.
  void InvalidateWithFocusRing();
  // Asks the host for a new layout pass (size or visibility changed).
  void NeedUpdate();

  // Painting, in this order; clip is the area to repaint.
  virtual void Paint(HDC dc, const RECT& clip);
  virtual void PaintBkColor(HDC dc);
  virtual void PaintBkImage(HDC dc);
  virtual void PaintStatusImage(HDC dc);
  virtual void PaintText(HDC dc);
  virtual void PaintBorder(HDC dc);

  // Used by the host for hot and pushed tracking.
  void SetHotState(bool hot);
  void SetPushedState(bool pushed);
  // Set by the host when focus moves.
  void SetFocusState(bool focused) { m_Focused = focused; }

 protected:
  bool DrawImageSpec(HDC dc, const ImageSpec& imageSpec);
  bool IsHighContrast() const;
  // A length in layout units as pixels of the hosting window.
  int Scaled(int value) const;
  RECT Scaled(const RECT& rect) const;
  SIZE ScaledBorderRound() const;
  // The pixel rectangle less margins given in layout units.
  RECT InsetPos(const RECT& margins) const;

  CControlHost* m_Host = nullptr;
  CContainerUI* m_Parent = nullptr;
  std::wstring m_Name;
  std::wstring m_Text;
  std::wstring m_UserData;
  RECT m_LayoutPos{};
  RECT m_Pos{};
  int m_FixedWidth = 0;   // 0: takes what the layout leaves
  int m_FixedHeight = 0;
  RECT m_Padding{};       // outer margins inside the parent
  bool m_Centered = false;
  bool m_Visible = true;
  bool m_Enabled = true;
  bool m_Focused = false;
  bool m_Hot = false;
  bool m_Pushed = false;
  DWORD m_BkColor = 0;    // ARGB, alpha 0 = none
  DWORD m_BorderColor = 0;
  int m_BorderSize = 0;
  SIZE m_BorderRound{};
  std::wstring m_BkImageText;
  ImageSpec m_BkImage;
  std::wstring m_AccName;
  long m_AccRole = 0;  // from "accrole"; 0: the class's own, -1: none
  bool m_AccAlert = false;
  bool m_DefaultFocus = false;
};

// The accessible role named by an "accrole" value ("button", "checkbox",
// "link", "text", "graphic", "grouping", "progressbar", "none" as -1); 0
// for anything else.
long AccessibleRoleFromName(const std::wstring& name);

// The keyboard focus indicator: a ring this far outside the control, this
// wide (layout units), in the system's highlight colour (which follows a
// high-contrast scheme).
inline constexpr int kFocusRingGap = 2;
inline constexpr int kFocusRingWidth = 2;
void DrawFocusRing(HDC dc, const RECT& control, int dpi);

// Fills rect with an ARGB colour (alpha 0 draws nothing), rounded when round
// is not zero.
void FillColor(HDC dc, const RECT& rect, DWORD argb, SIZE round = SIZE{});
COLORREF ToColorRef(DWORD argb);

}  // namespace SkinUI
