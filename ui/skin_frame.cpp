/*
 * Builds window descriptors for the installer's layouts, reads a layout's window attributes into a
 * drop shadow, and supplies CSkinFrame's setup and key filtering. The attribute values arrive as
 * text. ParseNumbers and ParseHexColor turn them into shadow settings, and each setting is applied
 * only if its value parses. CSkinFrame::InitWindow strips the caption styles and then configures
 * the shadow against the live window handle, so it needs m_Hwnd to exist already.
 */
#include "ui/skin_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "uiframework/attribute_parse.h"

namespace SkinUI {

namespace {

// Up to `count` decimal numbers separated by single characters of any kind
// ("1,1", "2 3"); the missing ones are 0. False when a present part is not a
// number.
bool ParseNumbers(const std::wstring& text, int* values, size_t count) {
  // Zeroes every slot first, so slots for parts the text never reaches read as 0.
  for (size_t i = 0; i < count; ++i) values[i] = 0;
  size_t at = 0;
  // Example: "2 3" with count 4 parses "2" (at moves to 2), then "3" (at moves to 4, past the
  // end), and the loop stops with values {2, 3, 0, 0}.
  for (size_t i = 0; i < count && at < text.size(); ++i) {
    size_t end = at;
    // One leading sign is taken into the number, so "1,-2" gives {1, -2}.
    if (end < text.size() && (text[end] == L'-' || text[end] == L'+')) ++end;
    while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') ++end;
    if (!ParseInt(text.substr(at, end - at), values[i])) return false;
    // The character after the digits is skipped without being checked, which is why "1,1" and "2
    // 3" parse alike.
    at = end + 1;  // one separating character
  }
  return true;
}

// "#26003B76" or "26003B76": the number as written; its top byte is ignored
// by the shadow.
bool ParseHexColor(const std::wstring& text, COLORREF& color) {
  std::wstring digits = text;
  if (!digits.empty() && digits[0] == L'#') digits.erase(0, 1);
  // Eight hex digits at most, so the value fits a 32-bit COLORREF when wcstoul parses it.
  if (digits.empty() || digits.size() > 8) return false;
  for (wchar_t c : digits)
    if (!std::iswxdigit(c)) return false;
  color = static_cast<COLORREF>(std::wcstoul(digits.c_str(), nullptr, 16));
  return true;
}

}  // namespace

WindowDescriptor WindowDescriptor::ForLayout(const std::wstring& skinFile) {
  WindowDescriptor descriptor;
  descriptor.SkinFile = skinFile;
  const size_t dot = skinFile.rfind(L'.');
  // Example: "MainWnd.xml" gives "MainWnd" and "a.b.xml" gives "a.b". A name without a dot is used
  // whole.
  descriptor.ClassName = dot == std::wstring::npos ? skinFile : skinFile.substr(0, dot);
  return descriptor;
}

void ApplyShadowAttributes(const WindowAttributes& attributes, CDropShadow& shadow, HWND parent) {
  if (!EqualsNoCase(attributes.Get(L"showshadow"), L"true")) return;
  shadow.AttachToWindow(parent);

  const std::wstring image = attributes.Get(L"shadowimage");
  if (!image.empty()) {
    int corner[4]{}, hole[4]{};
    // A failed parse may already have written the leading entries, so the whole rectangle is reset
    // to 0 rather than half applied.
    if (!ParseNumbers(attributes.Get(L"shadowcorner"), corner, 4)) std::fill(corner, corner + 4, 0);
    if (!ParseNumbers(attributes.Get(L"shadowholeoffset"), hole, 4)) std::fill(hole, hole + 4, 0);
    shadow.SetImage(image, RECT{corner[0], corner[1], corner[2], corner[3]}, RECT{hole[0], hole[1], hole[2], hole[3]});
  }
  int value = 0;
  if (attributes.Has(L"shadowsize") && ParseInt(attributes.Get(L"shadowsize"), value)) shadow.SetSize(value);
  // Negative values are skipped here because they would wrap when cast to unsigned. The shadow
  // size is passed on as parsed, sign included.
  if (attributes.Has(L"shadowsharpness") && ParseInt(attributes.Get(L"shadowsharpness"), value) && value >= 0)
    shadow.SetSharpness(static_cast<unsigned>(value));
  if (attributes.Has(L"shadowdarkness") && ParseInt(attributes.Get(L"shadowdarkness"), value) && value >= 0)
    shadow.SetDarkness(static_cast<unsigned>(value));
  int offset[2]{};
  if (attributes.Has(L"shadowposition") && ParseNumbers(attributes.Get(L"shadowposition"), offset, 2))
    shadow.SetPosition(offset[0], offset[1]);
  COLORREF color = 0;
  if (attributes.Has(L"shadowcolor") && ParseHexColor(attributes.Get(L"shadowcolor"), color)) shadow.SetColor(color);
}

CSkinFrame::CSkinFrame(WindowDescriptor descriptor) : m_Descriptor(std::move(descriptor)) {}

CSkinFrame::~CSkinFrame() = default;

void CSkinFrame::InitWindow() {
  // Clearing WS_CAPTION drops the system title bar, so the skin draws the whole frame.
  const LONG_PTR style = ::GetWindowLongPtrW(m_Hwnd, GWL_STYLE);
  ::SetWindowLongPtrW(m_Hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_MAXIMIZEBOX));
  // Needs m_Hwnd, so the shadow can only be attached once the window exists.
  ApplyShadowAttributes(GetWindowAttributes(), m_Shadow, m_Hwnd);
}

LRESULT CSkinFrame::MessageFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Escape never closes one of the installer's windows.
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    // Marking the message handled keeps the base filter, and anything after it, from seeing the
    // key.
    handled = true;
    return 0;
  }
  return CSkinWindowBase::MessageFilter(message, wParam, lParam, handled);
}

}  // namespace SkinUI
