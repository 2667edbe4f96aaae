/*
 * Implements the base windowless control: it reads layout attributes, keeps state, scales its
 * layout-unit box to pixels and paints itself in a fixed back-to-front order. Setters that change
 * only the look call Invalidate, which asks the host to repaint the control's pixel rectangle.
 * Those that change size, padding or visibility call NeedUpdate, so the host lays the window out
 * again. The host pointer stored by SetHost connects timers, focus, notifications and
 * accessibility events; without it these calls do nothing or return false. FillColor and
 * DrawFocusRing are shared GDI helpers that any control can use for ARGB fills and the focus
 * indicator.
 */
#include "uiframework/control.h"

#include <oleacc.h>

#include <algorithm>

#include "uiframework/attribute_parse.h"
#include "uiframework/container.h"
#include "uiframework/control_host.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/high_contrast.h"
#include "uiframework/image_draw.h"
#include "uiframework/language_table.h"

namespace SkinUI {

// Drops the alpha byte and keeps the colour channels; for example, 0x80FF8000 becomes RGB(0xFF,
// 0x80, 0x00).
COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void FillColor(HDC dc, const RECT& rect, DWORD argb, SIZE round) {
  const BYTE alpha = static_cast<BYTE>(argb >> 24);
  // Nothing is drawn for a fully transparent colour or for an empty or inverted rectangle.
  if (alpha == 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  // A translucent, unrounded fill is alpha-blended; a rounded fill goes down the brush path, which
  // uses the colour without its alpha.
  if (alpha != 255 && round.cx == 0 && round.cy == 0) {
    // One premultiplied pixel stretched over the rectangle.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    UniqueBitmap pixel(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!pixel || !bits) return;
    // AC_SRC_ALPHA expects premultiplied channels. For example, 0x80FF0000 has alpha 128, so r =
    // 255*128/255 = 128 and the pixel stored is 0x80800000.
    const DWORD r = ((argb >> 16) & 0xFF) * alpha / 255, g = ((argb >> 8) & 0xFF) * alpha / 255,
                b = (argb & 0xFF) * alpha / 255;
    *static_cast<DWORD*>(bits) = (static_cast<DWORD>(alpha) << 24) | (r << 16) | (g << 8) | b;
    UniqueMemoryDC memory(dc);
    ScopedSelectObject select(memory.Get(), pixel.Get());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory.Get(), 0, 0, 1, 1,
                 blend);
    return;
  }
  UniqueBrush brush(::CreateSolidBrush(ToColorRef(argb)));
  if (round.cx == 0 && round.cy == 0) {
    ::FillRect(dc, &rect, brush.Get());
    return;
  }
  // The brush fills and the null pen draws no outline, so only the fill colour shows.
  ScopedSelectObject selectBrush(dc, brush.Get());
  ScopedSelectObject selectPen(dc, ::GetStockObject(NULL_PEN));
  // A null pen leaves the right and bottom edges out; widen by one.
  ::RoundRect(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1, round.cx, round.cy);
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // The host drops its timers, focus, hot and captured pointers and the sender of queued
  // notifications that refer to this control.
  if (m_Host) m_Host->ControlDestroyed(this);
}

std::wstring CControlUI::GetClass() const { return L"Control"; }

void* CControlUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Control") ? this : nullptr;
}

void CControlUI::DoInit() {}

void CControlUI::DoEvent(ControlEvent& event) {
  // Base reactions only: hover toggles the hot look, a timer becomes a "timer" notification with
  // the control's own timer id in wParam, and a focus change repaints the area the ring covers.
  // Button events are ignored here.
  switch (event.Type) {
    case ControlEventType::MouseEnter:
      SetHotState(true);
      break;
    case ControlEventType::MouseLeave:
      SetHotState(false);
      break;
    case ControlEventType::Timer:
      if (m_Host) m_Host->SendNotify(this, L"timer", event.wParam, event.lParam);
      break;
    case ControlEventType::SetFocus:
    case ControlEventType::KillFocus:
      InvalidateWithFocusRing();
      break;
    default:
      break;
  }
}

// Values that fail to parse, and negative sizes or border widths, are ignored, so the previous
// setting stays. The border attributes are stored without a repaint request.
void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int number = 0;
  RECT rect{};
  SIZE size{};
  DWORD color = 0;
  if (EqualsNoCase(name, L"name")) {
    m_Name = value;
  } else if (EqualsNoCase(name, L"text")) {
    SetText(value);
  } else if (EqualsNoCase(name, L"userdata")) {
    m_UserData = value;
  } else if (EqualsNoCase(name, L"width")) {
    if (ParseInt(value, number) && number >= 0) SetFixedWidth(number);
  } else if (EqualsNoCase(name, L"height")) {
    if (ParseInt(value, number) && number >= 0) SetFixedHeight(number);
  } else if (EqualsNoCase(name, L"size")) {
    // Both sizes are applied only when both are non-negative; "-1,20" changes neither.
    if (ParseSize(value, size) && size.cx >= 0 && size.cy >= 0) {
      SetFixedWidth(size.cx);
      SetFixedHeight(size.cy);
    }
  } else if (EqualsNoCase(name, L"padding")) {
    if (ParseRect(value, rect)) SetPadding(rect);
  } else if (EqualsNoCase(name, L"centered")) {
    m_Centered = ParseBool(value, m_Centered);
  } else if (EqualsNoCase(name, L"visible")) {
    SetVisible(ParseBool(value, m_Visible));
  } else if (EqualsNoCase(name, L"enabled")) {
    SetEnabled(ParseBool(value, m_Enabled));
  } else if (EqualsNoCase(name, L"bkcolor")) {
    if (ParseColor(value, color)) SetBkColor(color);
  } else if (EqualsNoCase(name, L"bkimage")) {
    SetBkImage(value);
  } else if (EqualsNoCase(name, L"bordercolor")) {
    if (ParseColor(value, color)) m_BorderColor = color;
  } else if (EqualsNoCase(name, L"bordersize")) {
    if (ParseInt(value, number) && number >= 0) m_BorderSize = number;
  } else if (EqualsNoCase(name, L"borderround")) {
    if (ParseSize(value, size)) m_BorderRound = size;
  } else if (EqualsNoCase(name, L"accname")) {
    m_AccName = value;
  } else if (EqualsNoCase(name, L"accrole")) {
    m_AccRole = AccessibleRoleFromName(value);
  } else if (EqualsNoCase(name, L"accalert")) {
    m_AccAlert = ParseBool(value, m_AccAlert);
  } else if (EqualsNoCase(name, L"defaultfocus")) {
    m_DefaultFocus = ParseBool(value, m_DefaultFocus);
  }
}

long AccessibleRoleFromName(const std::wstring& name) {
  // Matching is case-insensitive. "none" maps to -1 so that it stays distinct from 0, which means
  // an unknown name or no role given.
  static const struct {
    const wchar_t* Name;
    long Role;
  } kRoles[] = {
      {L"button", ROLE_SYSTEM_PUSHBUTTON}, {L"checkbox", ROLE_SYSTEM_CHECKBUTTON}, {L"link", ROLE_SYSTEM_LINK},
      {L"text", ROLE_SYSTEM_STATICTEXT},   {L"graphic", ROLE_SYSTEM_GRAPHIC},      {L"grouping", ROLE_SYSTEM_GROUPING},
      {L"progressbar", ROLE_SYSTEM_PROGRESSBAR}, {L"none", -1},
  };
  for (const auto& entry : kRoles)
    if (EqualsNoCase(name, entry.Name)) return entry.Role;
  return 0;
}

long CControlUI::GetAccessibleRole() const {
  // An explicit role wins. Here -1 ("none") becomes 0, which keeps the control out of the
  // accessible tree even when it has an accname.
  if (m_AccRole != 0) return m_AccRole < 0 ? 0 : m_AccRole;
  // A plain control is a picture or a gap; only a named one means something.
  return m_AccName.empty() ? 0 : ROLE_SYSTEM_GRAPHIC;
}

std::wstring CControlUI::GetAccessibleName() const {
  // The text is passed through the language table, as is an accname when one is given.
  return CLanguageTable::Instance().Apply(m_AccName.empty() ? GetText() : m_AccName);
}

long CControlUI::GetAccessibleState() const {
  long state = 0;
  if (!m_Enabled) state |= STATE_SYSTEM_UNAVAILABLE;
  // Focusable is reported only while the control is enabled.
  if (IsFocusable() && m_Enabled) state |= STATE_SYSTEM_FOCUSABLE;
  if (m_Hot) state |= STATE_SYSTEM_HOTTRACKED;
  if (m_Pushed) state |= STATE_SYSTEM_PRESSED;
  // The control counts as invisible if it is hidden itself, sits on an unselected tab page, or has
  // a hidden ancestor.
  if (!IsVisibleInTree()) state |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  return state;
}

void CControlUI::SetLayoutPos(const RECT& rect) {
  // The layout-unit rectangle is kept, and the pixel rectangle is derived by scaling at the host's
  // DPI. For example, at 144 DPI the rectangle {10,10,110,40} is scaled by a factor of 1.5.
  m_LayoutPos = rect;
  SetPos(Scaled(rect));
}

void CControlUI::SetPos(const RECT& rect) { m_Pos = rect; }

int CControlUI::GetDpi() const { return m_Host ? m_Host->GetDpi() : kBaseDpi; }

int CControlUI::Scaled(int value) const { return ScaleToDpi(value, GetDpi()); }

RECT CControlUI::Scaled(const RECT& rect) const { return ScaleToDpi(rect, GetDpi()); }

SIZE CControlUI::ScaledBorderRound() const { return ScaleToDpi(m_BorderRound, GetDpi()); }

RECT CControlUI::InsetPos(const RECT& margins) const {
  // Each margin is scaled separately and then subtracted from the pixel rectangle.
  const RECT m = Scaled(margins);
  return RECT{m_Pos.left + m.left, m_Pos.top + m.top, m_Pos.right - m.right, m_Pos.bottom - m.bottom};
}

void CControlUI::SetFixedWidth(int width) {
  // A negative width is ignored, and an unchanged width skips the layout pass.
  if (width < 0 || width == m_FixedWidth) return;
  m_FixedWidth = width;
  NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
  if (height < 0 || height == m_FixedHeight) return;
  m_FixedHeight = height;
  NeedUpdate();
}

void CControlUI::SetPadding(const RECT& padding) {
  // A layout pass is requested every time, even when the padding is unchanged.
  m_Padding = padding;
  NeedUpdate();
}

void CControlUI::SetHost(CControlHost* host, CContainerUI* parent) {
  // Only stores the pointers; CContainerUI overrides this method.
  m_Host = host;
  m_Parent = parent;
}

CControlUI* CControlUI::FindByName(const std::wstring& name) {
  // An empty name never matches, so unnamed controls cannot be found by looking up "".
  return (!name.empty() && name == m_Name) ? this : nullptr;
}

CControlUI* CControlUI::FindControlAt(POINT point) {
  // Hit testing uses the pixel rectangle. The base control returns itself only if it accepts mouse
  // input; the enabled check is left to the host.
  if (!m_Visible || !::PtInRect(&m_Pos, point)) return nullptr;
  return IsMouseTarget() ? this : nullptr;
}

void CControlUI::ForEach(const std::function<void(CControlUI&)>& visit) { visit(*this); }

void CControlUI::SetText(const std::wstring& text) {
  // Unchanged text causes no repaint and no name-change event for screen readers.
  if (text == m_Text) return;
  m_Text = text;
  Invalidate();
  if (m_Host) m_Host->Accessibility().Changed(this, EVENT_OBJECT_NAMECHANGE);
}

void CControlUI::SetVisible(bool visible) {
  if (visible == m_Visible) return;
  m_Visible = visible;
  // When the control is hidden, the host first releases hover, capture and focus held inside it. A
  // layout pass follows because invisible children take no space.
  if (!visible && m_Host) m_Host->ControlHidden(this);
  NeedUpdate();
}

bool CControlUI::IsVisibleInTree() const {
  if (!m_Visible) return false;
  // The check walks recursively up to the root; a control with no parent depends only on its own
  // flag.
  return m_Parent == nullptr || (m_Parent->IsChildShown(this) && m_Parent->IsVisibleInTree());
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled == m_Enabled) return;
  m_Enabled = enabled;
  // Disabling clears the hot and pushed looks and releases hover, capture and focus as hiding
  // does. Only a repaint is needed, because the size does not change.
  if (!enabled) {
    m_Hot = m_Pushed = false;
    if (m_Host) m_Host->ControlHidden(this);
  }
  Invalidate();
  if (m_Host) m_Host->Accessibility().Changed(this, EVENT_OBJECT_STATECHANGE);
}

bool CControlUI::IsFocused() const { return m_Focused; }

void CControlUI::SetFocus() {
  // The host's focus manager does the work; without a host the call does nothing.
  if (m_Host) m_Host->Focus().Set(this);
}

void CControlUI::SetBkColor(DWORD argb) {
  m_BkColor = argb;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image) {
  // The spec is parsed only when the text changes, so repeating a value does no work.
  if (image == m_BkImageText) return;
  m_BkImageText = image;
  m_BkImage = ParseImageSpec(image);
  Invalidate();
}

bool CControlUI::SetTimer(UINT id, UINT elapseMs) { return m_Host && m_Host->SetTimer(this, id, elapseMs); }

bool CControlUI::KillTimer(UINT id) { return m_Host && m_Host->KillTimer(this, id); }

void CControlUI::Invalidate() {
  // A control that is not shown (its page is not the selected one, say) has
  // nothing on the screen to redraw, even while its animation runs on.
  // Hiding and showing lay the window out again, which redraws it.
  if (m_Host && IsVisibleInTree()) m_Host->Invalidate(m_Pos);
}

void CControlUI::InvalidateWithFocusRing() {
  // The ring lies outside m_Pos, so the invalid area is enlarged by the ring's gap and width. At
  // 96 DPI that is 2 + 2 + 1 = 5 pixels on each side; the extra pixel covers DrawFocusRing, which
  // rounds the gap and the width separately.
  if (!m_Host || !IsVisibleInTree()) return;
  RECT area = m_Pos;
  const int margin = Scaled(kFocusRingGap + kFocusRingWidth) + 1;
  ::InflateRect(&area, margin, margin);
  m_Host->Invalidate(area);
}

void DrawFocusRing(HDC dc, const RECT& control, int dpi) {
  // The width is at least one pixel at any DPI, so the ring never disappears.
  const int gap = ScaleToDpi(kFocusRingGap, dpi), width = std::max(1, ScaleToDpi(kFocusRingWidth, dpi));
  RECT ring = control;
  ::InflateRect(&ring, gap + width, gap + width);
  // PS_INSIDEFRAME keeps the stroke inside the enlarged rectangle, so the ring starts gap pixels
  // outside the control. The null brush leaves the control itself untouched.
  UniquePen pen(::CreatePen(PS_INSIDEFRAME, width, ::GetSysColor(COLOR_HIGHLIGHT)));
  ScopedSelectObject selectPen(dc, pen.Get());
  ScopedSelectObject selectBrush(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, ring.left, ring.top, ring.right, ring.bottom);
}

void CControlUI::NeedUpdate() {
  if (m_Host) m_Host->NeedUpdate();
}

// Hot and pushed state repaint only when they actually change, so repeated mouse moves cause no
// redraws.
void CControlUI::SetHotState(bool hot) {
  if (hot == m_Hot) return;
  m_Hot = hot;
  Invalidate();
}

void CControlUI::SetPushedState(bool pushed) {
  if (pushed == m_Pushed) return;
  m_Pushed = pushed;
  Invalidate();
}

void CControlUI::Paint(HDC dc, const RECT& clip) {
  RECT visible{};
  // The whole paint is skipped when the area to repaint misses the control. The fixed order puts
  // the border on top of the image and text.
  if (!::IntersectRect(&visible, &clip, &m_Pos)) return;
  PaintBkColor(dc);
  PaintBkImage(dc);
  PaintStatusImage(dc);
  PaintText(dc);
  PaintBorder(dc);
}

bool CControlUI::IsHighContrast() const { return m_Host && m_Host->IsHighContrast(); }

void CControlUI::PaintBkColor(HDC dc) {
  // High contrast: a filled area takes the scheme's window colour.
  const DWORD color = (IsHighContrast() && (m_BkColor >> 24)) ? SystemArgb(COLOR_WINDOW) : m_BkColor;
  FillColor(dc, m_Pos, color, ScaledBorderRound());
}

void CControlUI::PaintBkImage(HDC dc) {
  // High contrast: a picture keeps the light background it was drawn for,
  // whatever the scheme puts behind it.
  if (IsHighContrast() && !m_BkImage.Empty()) FillColor(dc, m_Pos, 0xFFFFFFFF, ScaledBorderRound());
  // The white fill is opaque and follows the border rounding, so the image sits on a matching
  // shape.
  DrawImageSpec(dc, m_BkImage);
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC dc) {
  // No border is drawn without a width or with a transparent colour.
  if (m_BorderSize <= 0 || (m_BorderColor >> 24) == 0) return;
  // The scaled width is at least one pixel. PS_INSIDEFRAME keeps the stroke inside m_Pos, so the
  // border never spills into a neighbour.
  UniquePen pen(::CreatePen(PS_INSIDEFRAME, std::max(1, Scaled(m_BorderSize)), ToColorRef(m_BorderColor)));
  ScopedSelectObject selectPen(dc, pen.Get());
  ScopedSelectObject selectBrush(dc, ::GetStockObject(NULL_BRUSH));
  const SIZE round = ScaledBorderRound();
  if (round.cx || round.cy)
    ::RoundRect(dc, m_Pos.left, m_Pos.top, m_Pos.right, m_Pos.bottom, round.cx, round.cy);
  else
    ::Rectangle(dc, m_Pos.left, m_Pos.top, m_Pos.right, m_Pos.bottom);
}

bool CControlUI::DrawImageSpec(HDC dc, const ImageSpec& imageSpec) {
  // Returns false when there is no image; otherwise it returns DrawImage's result for the
  // control's pixel rectangle.
  if (imageSpec.Empty()) return false;
  return DrawImage(dc, m_Pos, imageSpec, GetDpi());
}

}  // namespace SkinUI
