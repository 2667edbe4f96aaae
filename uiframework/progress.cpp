/*
 * Implements the progress bar on top of the label. Attributes set the range, the value and the
 * fore image. SetRange and SetValue keep m_Value inside [m_Min, m_Max], and only a real change of
 * value repaints and raises an accessibility value-change event. Painting draws the fore image
 * over a left part of the control whose width is proportional to the value. The accessible value
 * reports the same share as a whole percent.
 */
#include "uiframework/progress.h"

#include <oleacc.h>

#include <algorithm>

#include "uiframework/attribute_parse.h"
#include "uiframework/control_host.h"
#include "uiframework/image_draw.h"

namespace SkinUI {

std::wstring CProgressUI::GetClass() const { return L"Progress"; }

void* CProgressUI::GetInterface(const std::wstring& name) {
  return EqualsNoCase(name, L"Progress") ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  int number = 0;
  if (EqualsNoCase(name, L"min")) {
    // Each bound is set together with the other stored bound, so attribute order matters. With the
    // default max of 100, "min=200" given before "max=300" is rejected by SetRange.
    if (ParseInt(value, number)) SetRange(number, m_Max);
  } else if (EqualsNoCase(name, L"max")) {
    if (ParseInt(value, number)) SetRange(m_Min, number);
  } else if (EqualsNoCase(name, L"value")) {
    if (ParseInt(value, number)) SetValue(number);
  } else if (EqualsNoCase(name, L"foreimage")) {
    SetForeImage(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CProgressUI::SetRange(int minValue, int maxValue) {
  // An inverted range changes nothing. min equal to max is accepted.
  if (maxValue < minValue) return;
  m_Min = minValue;
  m_Max = maxValue;
  // This re-clamps the current value into the new range. Invalidate follows because the filled
  // width changes even when SetValue returns early.
  SetValue(m_Value);
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  value = std::clamp(value, m_Min, m_Max);
  if (value == m_Value) return;
  m_Value = value;
  Invalidate();
  if (m_Host) m_Host->Accessibility().Changed(this, EVENT_OBJECT_VALUECHANGE);
}

long CProgressUI::GetAccessibleRole() const {
  return m_AccRole != 0 ? CControlUI::GetAccessibleRole() : ROLE_SYSTEM_PROGRESSBAR;
}

std::wstring CProgressUI::GetAccessibleValue() const {
  const long long range = static_cast<long long>(m_Max) - m_Min;
  // The subtraction is done in 64 bits so that extreme bounds cannot overflow. With min 0, max 200
  // and value 50, the result is "25%". Integer division truncates, so value 1 of 3 gives "33%". An
  // empty range gives "0%".
  const long long percent = range > 0 ? (static_cast<long long>(m_Value) - m_Min) * 100 / range : 0;
  return std::to_wstring(percent) + L"%";
}

void CProgressUI::SetForeImage(const std::wstring& image) {
  if (image == m_ForeImageText) return;
  m_ForeImageText = image;
  m_ForeImage = ParseImageSpec(image);
  Invalidate();
}

RECT CProgressUI::FilledRect() const {
  RECT filled = m_Pos;
  const long long range = static_cast<long long>(m_Max) - m_Min;
  const long long width = m_Pos.right - m_Pos.left;
  // With width 200, range 0..100 and value 30, the filled part is 60 pixels wide. An empty range
  // leaves it 0 wide.
  filled.right = m_Pos.left + static_cast<LONG>(range > 0 ? width * (m_Value - m_Min) / range : 0);
  return filled;
}

void CProgressUI::PaintStatusImage(HDC dc) {
  const RECT filled = FilledRect();
  if (filled.right <= filled.left || m_ForeImage.Empty()) return;
  DrawImage(dc, filled, m_ForeImage, GetDpi());
}

}  // namespace SkinUI
