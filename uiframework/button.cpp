/*
 * Implements a push button on top of the label. Mouse events drive the pushed state, and a release
 * over the control calls Activate, which sends the click notification through the host. Painting
 * picks colours and images from the enabled, pushed and hot flags, falling back from the most
 * specific state image to the normal one. In high contrast a push button with a text is drawn as a
 * plate in system colours with a border of its own. The accessible role defaults to push button,
 * and a layout role of link switches the state flag and the action name.
 */
#include "uiframework/button.h"

#include <oleacc.h>

#include <algorithm>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/high_contrast.h"
#include "uiframework/skin_constants.h"

namespace SkinUI {

CButtonUI::CButtonUI() { m_TextStyle = DT_CENTER | DT_VCENTER; }

std::wstring CButtonUI::GetClass() const { return L"Button"; }

void* CButtonUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Button") ? this : CLabelUI::GetInterface(name);
}

// A colour is stored only when ParseColor succeeds, so a malformed value leaves the previous
// colour in place; any name not listed here goes to the label.
void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  DWORD color = 0;
  if (EqualsNoCase(name, L"normalimage")) {
    SetNormalImage(value);
  } else if (EqualsNoCase(name, L"hotimage")) {
    SetHotImage(value);
  } else if (EqualsNoCase(name, L"pushedimage")) {
    SetPushedImage(value);
  } else if (EqualsNoCase(name, L"disabledimage")) {
    SetDisabledImage(value);
  } else if (EqualsNoCase(name, L"hottextcolor")) {
    if (ParseColor(value, color)) m_HotTextColor = color;
  } else if (EqualsNoCase(name, L"pushedtextcolor")) {
    if (ParseColor(value, color)) m_PushedTextColor = color;
  } else if (EqualsNoCase(name, L"hotbkcolor")) {
    if (ParseColor(value, color)) m_HotBkColor = color;
  } else if (EqualsNoCase(name, L"pushedbkcolor")) {
    if (ParseColor(value, color)) m_PushedBkColor = color;
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

// slot is one of the four image members; Invalidate asks for a repaint so the new image shows.
void CButtonUI::SetImage(ImageSpec& slot, const std::wstring& text) {
  slot = ParseImageSpec(text);
  Invalidate();
}

void CButtonUI::DoEvent(ControlEvent& event) {
  switch (event.Type) {
    case ControlEventType::ButtonDown:
      // A press on a disabled button is ignored, so it never looks pushed.
      if (m_Enabled) SetPushedState(true);
      return;
    case ControlEventType::ButtonUp: {
      // The pushed flag is read before it is cleared. Click fires only when this button saw the
      // press, is still enabled and the release point lies inside m_Pos, so dragging off and
      // releasing elsewhere cancels it.
      const bool wasPushed = m_Pushed;
      SetPushedState(false);
      if (wasPushed && m_Enabled && ::PtInRect(&m_Pos, event.Point)) Activate();
      return;
    }
    default:
      CLabelUI::DoEvent(event);
  }
}

bool CButtonUI::Activate() {
  // Returns false when disabled or without a host, so callers can tell that no click was sent.
  if (!m_Enabled || !m_Host) return false;
  m_Host->SendNotify(this, kNotifyClick);
  return true;
}

long CButtonUI::GetAccessibleRole() const {
  // A role set by the layout (m_AccRole non-zero) wins through the base class; otherwise the
  // button is a push button.
  return m_AccRole != 0 ? CControlUI::GetAccessibleRole() : ROLE_SYSTEM_PUSHBUTTON;
}

long CButtonUI::GetAccessibleState() const {
  long state = CControlUI::GetAccessibleState();
  // GetAccessibleRole is virtual, so a derived class's role decides whether the link state is
  // added.
  if (GetAccessibleRole() == ROLE_SYSTEM_LINK) state |= STATE_SYSTEM_LINKED;
  return state;
}

std::wstring CButtonUI::GetAccessibleAction() const {
  return GetAccessibleRole() == ROLE_SYSTEM_LINK ? kAccActionJump : kAccActionPress;
}

bool CButtonUI::HasTextPlate() const { return !GetText().empty() && GetAccessibleRole() == ROLE_SYSTEM_PUSHBUTTON; }

DWORD CButtonUI::CurrentTextColor() const {
  if (IsHighContrast()) {
    // High contrast ignores the layout's colours, tested in this order: disabled grey, then link
    // colour, then button text on a plate or window text otherwise.
    if (!m_Enabled) return SystemArgb(COLOR_GRAYTEXT);
    if (GetAccessibleRole() == ROLE_SYSTEM_LINK) return SystemArgb(COLOR_HOTLIGHT);
    return SystemArgb(HasTextPlate() ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
  }
  // The >> 24 test reads the alpha byte: a colour with zero alpha, such as the default 0, counts
  // as unset. Pushed beats hot, and a pushed button with no pushed colour uses the hot one.
  if (!m_Enabled) return (m_DisabledTextColor >> 24) ? m_DisabledTextColor : kDisabledTextColor;
  if (m_Pushed && (m_PushedTextColor >> 24)) return m_PushedTextColor;
  if ((m_Hot || m_Pushed) && (m_HotTextColor >> 24)) return m_HotTextColor;
  return CLabelUI::CurrentTextColor();
}

void CButtonUI::DrawDisabled(HDC dc, const ImageSpec& enabledLook) {
  // The layout's disabled image when it can be drawn; skins often name one
  // they do not ship, and a button must not vanish for that.
  if (!m_DisabledImage.Empty() && DrawImageSpec(dc, m_DisabledImage)) return;
  if (enabledLook.Empty()) return;
  ImageSpec dimmed = enabledLook;
  // Scales the image's own fade: Fade 255 gives 255*110/255 = 110, Fade 200 gives 22000/255 = 86
  // after integer division.
  dimmed.Fade = static_cast<BYTE>(dimmed.Fade * kDisabledImageOpacity / 255);
  DrawImageSpec(dc, dimmed);
}

void CButtonUI::PaintBkColor(HDC dc) {
  if (IsHighContrast()) {
    // A plate gets the button face colour; a text-less image button gets an opaque white plate;
    // any other button fills nothing.
    if (HasTextPlate())
      FillColor(dc, m_Pos, SystemArgb(COLOR_BTNFACE), ScaledBorderRound());
    else if (GetText().empty() && !m_NormalImage.Empty())
      FillColor(dc, m_Pos, 0xFFFFFFFF, ScaledBorderRound());
    return;
  }
  DWORD color = m_BkColor;
  // Pushed and hot colours apply only while enabled; a disabled button keeps m_BkColor.
  if (m_Enabled && m_Pushed && (m_PushedBkColor >> 24)) {
    color = m_PushedBkColor;
  } else if (m_Enabled && (m_Hot || m_Pushed) && (m_HotBkColor >> 24)) {
    color = m_HotBkColor;
  }
  FillColor(dc, m_Pos, color, ScaledBorderRound());
}

void CButtonUI::DrawFirst(HDC dc, std::initializer_list<const ImageSpec*> images) {
  for (const ImageSpec* image : images) {
    if (!image->Empty()) {
      DrawImageSpec(dc, *image);
      return;
    }
  }
}

void CButtonUI::PaintStatusImage(HDC dc) {
  // A plate button draws no images in high contrast: PaintBkColor and PaintBorder draw the whole
  // plate.
  if (IsHighContrast() && HasTextPlate()) return;
  if (!m_Enabled) {
    DrawDisabled(dc, m_NormalImage);
  } else if (m_Pushed) {
    DrawFirst(dc, {&m_PushedImage, &m_HotImage, &m_NormalImage});
  } else if (m_Hot) {
    DrawFirst(dc, {&m_HotImage, &m_NormalImage});
  } else {
    DrawFirst(dc, {&m_NormalImage});
  }
}

void CButtonUI::PaintBorder(HDC dc) {
  if (IsHighContrast() && HasTextPlate()) {
    // The pen is at least one pixel wide after DPI scaling, and PS_INSIDEFRAME keeps the line
    // inside m_Pos. The scoped selections are declared after the pen, so they restore the DC
    // before the pen is destroyed; the null brush keeps the plate fill.
    UniquePen pen(::CreatePen(PS_INSIDEFRAME, std::max(1, Scaled(1)), ::GetSysColor(m_Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
    ScopedSelectObject selectPen(dc, pen.Get());
    ScopedSelectObject selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, m_Pos.left, m_Pos.top, m_Pos.right, m_Pos.bottom);
  } else {
    CLabelUI::PaintBorder(dc);
  }
  // The ring is drawn only when the host's focus state says keyboard cues are shown.
  if (m_Focused && m_Host && m_Host->Focus().ShowsCues()) {
    // Around the control, not over it: the ring never hides a text or the
    // look of a pressed or disabled state.
    DrawFocusRing(dc, m_Pos, GetDpi());
  }
}

}  // namespace SkinUI
