/*
 * Implements the label control. Layout attributes reach setters that store a value and repaint.
 * Painting picks the colour for the current state, passes the text through the language table, and
 * draws it inside the padded rectangle with the stored alignment and wrapping flags. Measuring
 * asks the host for the size in pixels and converts it back to layout units. CurrentTextColor is
 * virtual, so derived controls change the colour while reusing DrawTextIn.
 */
#include "uiframework/label.h"

#include <oleacc.h>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/gdi_handles.h"
#include "uiframework/high_contrast.h"
#include "uiframework/language_table.h"

namespace SkinUI {

std::wstring CLabelUI::GetClass() const { return L"Label"; }

void* CLabelUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Label") ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int number = 0;
  DWORD color = 0;
  RECT rect{};
  if (EqualsNoCase(name, L"font")) {
    if (ParseInt(value, number)) SetFont(number);
  } else if (EqualsNoCase(name, L"textcolor")) {
    if (ParseColor(value, color)) SetTextColor(color);
  } else if (EqualsNoCase(name, L"disabledtextcolor")) {
    if (ParseColor(value, color)) m_DisabledTextColor = color;
  } else if (EqualsNoCase(name, L"textpadding")) {
    if (ParseRect(value, rect)) SetTextPadding(rect);
  } else if (EqualsNoCase(name, L"align")) {
    // Horizontal flags are cleared before one is set, so only one alignment is ever kept. Any
    // value other than "center" or "right" gives DT_LEFT, which is 0 in the system headers.
    m_TextStyle &= ~static_cast<UINT>(DT_LEFT | DT_CENTER | DT_RIGHT);
    m_TextStyle |= EqualsNoCase(value, L"center") ? DT_CENTER : EqualsNoCase(value, L"right") ? DT_RIGHT : DT_LEFT;
  } else if (EqualsNoCase(name, L"valign")) {
    // Works the same way as align. An unknown value gives DT_VCENTER, and "top" gives DT_TOP,
    // which is 0.
    m_TextStyle &= ~static_cast<UINT>(DT_TOP | DT_VCENTER | DT_BOTTOM);
    m_TextStyle |= EqualsNoCase(value, L"top") ? DT_TOP : EqualsNoCase(value, L"bottom") ? DT_BOTTOM : DT_VCENTER;
  } else if (EqualsNoCase(name, L"multiline")) {
    m_MultiLine = ParseBool(value, m_MultiLine);
  } else if (EqualsNoCase(name, L"endellipsis")) {
    m_EndEllipsis = ParseBool(value, m_EndEllipsis);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CLabelUI::SetFont(int fontId) {
  m_Font = fontId;
  Invalidate();
}

void CLabelUI::SetTextColor(DWORD argb) {
  m_TextColor = argb;
  Invalidate();
}

void CLabelUI::SetTextPadding(const RECT& padding) {
  m_TextPadding = padding;
  Invalidate();
}

DWORD CLabelUI::CurrentTextColor() const {
  // High contrast overrides every skin colour with the system's text colours. Disabled text uses
  // COLOR_GRAYTEXT.
  if (IsHighContrast()) return SystemArgb(m_Enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // The disabled colour applies only when its alpha byte is non-zero. With the default of 0, a
  // disabled label keeps m_TextColor.
  if (!m_Enabled && (m_DisabledTextColor >> 24) != 0) return m_DisabledTextColor;
  return m_TextColor;
}

void CLabelUI::PaintText(HDC dc) {
  const std::wstring text = GetText();
  if (text.empty()) return;
  const RECT rect = InsetPos(m_TextPadding);
  DrawTextIn(dc, rect, CLanguageTable::Instance().Apply(text), CurrentTextColor());
}

void CLabelUI::DrawTextIn(HDC dc, const RECT& rect, const std::wstring& text, DWORD argb) const {
  // Nothing is drawn without a host, for empty text, for an empty or inverted rectangle, or for a
  // colour whose alpha byte is 0.
  if (!m_Host || text.empty() || rect.right <= rect.left || rect.bottom <= rect.top || (argb >> 24) == 0) return;
  ScopedSelectObject selectFont(dc, m_Host->GetFont(m_Font));
  // The old background mode and text colour are saved and put back at the end, so the caller's DC
  // is left as it was.
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, ToColorRef(argb));
  const int length = static_cast<int>(text.size());
  // DT_NOPREFIX draws '&' literally instead of underlining the next character.
  UINT format = DT_NOPREFIX | (m_TextStyle & (DT_LEFT | DT_CENTER | DT_RIGHT));
  RECT box = rect;
  if (m_MultiLine) {
    // DrawText centres single lines only; place the wrapped block ourselves.
    format |= DT_WORDBREAK | DT_EDITCONTROL;
    // The wrapped block is measured with DT_CALCRECT, and box.top is moved down by the spare
    // height. For a rect 100 high and text 40 high, spare is 60: DT_VCENTER moves the top down 30
    // and DT_BOTTOM moves it down 60. Text taller than the rect starts at the top.
    RECT measured = rect;
    ::DrawTextW(dc, text.c_str(), length, &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    const int spare = (rect.bottom - rect.top) - height;
    if (spare > 0 && (m_TextStyle & DT_VCENTER)) box.top += spare / 2;
    if (spare > 0 && (m_TextStyle & DT_BOTTOM)) box.top += spare;
  } else {
    // With DT_SINGLELINE, DrawText handles the vertical flags itself. The ellipsis is used only in
    // this mode.
    format |= DT_SINGLELINE | (m_TextStyle & (DT_TOP | DT_VCENTER | DT_BOTTOM));
    if (m_EndEllipsis) format |= DT_END_ELLIPSIS;
  }
  ::DrawTextW(dc, text.c_str(), length, &box, format);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}

long CLabelUI::GetAccessibleRole() const {
  // A role set explicitly through m_AccRole takes precedence over the static-text role.
  if (m_AccRole != 0) return CControlUI::GetAccessibleRole();
  // A label without text or name (an animation's frames, say) says nothing.
  return (GetText().empty() && GetAccName().empty()) ? 0 : ROLE_SYSTEM_STATICTEXT;
}

// Labels always report themselves as read-only on top of the base state.
long CLabelUI::GetAccessibleState() const { return CControlUI::GetAccessibleState() | STATE_SYSTEM_READONLY; }

SIZE CLabelUI::MeasureText(const std::wstring& text) const {
  if (!m_Host) return SIZE{};
  // The host measures in device pixels at the window's DPI. UnscaleCeil maps the result back to
  // layout units, rounding up. At a 1.5 scale, 101 pixels become 68 units, not 67.
  const SIZE pixels = m_Host->MeasureText(m_Font, CLanguageTable::Instance().Apply(text));
  return SIZE{UnscaleCeil(pixels.cx, GetDpi()), UnscaleCeil(pixels.cy, GetDpi())};
}

}  // namespace SkinUI
