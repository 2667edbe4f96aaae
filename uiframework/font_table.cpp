/*
 * Makes GDI fonts from font specs only when they are first needed. Add stores a spec and drops any
 * font already made for that id. Resolve picks the entry for the id, else the default entry, else
 * m_Fallback. Realize then creates the HFONT at the current DPI and measures its line height.
 * SetDpi drops every font made so far, so the next Get, LineHeight or FamilyOf call remakes them
 * at the new scale.
 */
#include "uiframework/font_table.h"

#include <cwchar>

#include "uiframework/dpi_scale.h"

namespace SkinUI {
namespace {

// Enumeration callback: it sets the flag behind found and returns 0, which stops the enumeration
// at the first matching face.
int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

bool IsFontFamilyAvailable(const std::wstring& family) {
  // A name of LF_FACESIZE characters or more would be cut short when copied into lfFaceName, so it
  // counts as unavailable instead of matching a truncated face.
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(query.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  ScopedScreenDC screen;
  bool found = false;
  ::EnumFontFamiliesExW(screen.Get(), &query, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  if (found) return true;
  // Registry substitutes ("微软雅黑" -> an installed family) are not always
  // enumerated under their own name; the mapper's choice tells.
  UniqueFont font(::CreateFontIndirectW(&query));
  ScopedSelectObject select(screen.Get(), font.Get());
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(screen.Get(), LF_FACESIZE, face);
  // Compares, ignoring case, the face the mapper actually selected with the name that was asked
  // for.
  return _wcsicmp(face, family.c_str()) == 0;
}

std::wstring DefaultUiFontFamily() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // Tries the message font from the non-client metrics, then the face of DEFAULT_GUI_FONT, then a
  // fixed name; a step that yields an empty face moves on to the next.
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
      metrics.lfMessageFont.lfFaceName[0])
    return metrics.lfMessageFont.lfFaceName;
  LOGFONTW gui{};
  if (::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui) && gui.lfFaceName[0])
    return gui.lfFaceName;
  return L"Tahoma";
}

void CFontTable::SetDpi(int dpi) {
  if (dpi == m_Dpi) return;
  m_Dpi = dpi;
  for (auto& font : m_Fonts) font.second.Font.Reset();
  m_Fallback.Font.Reset();
}

void CFontTable::Add(int id, const FontSpec& style, bool makeDefault) {
  Entry& entry = m_Fonts[id];
  entry.Style = style;
  entry.Font.Reset();
  // m_DefaultId is negative only before the first Add, so the first id added becomes the default.
  // Adding an existing id again replaces its style.
  if (makeDefault || m_DefaultId < 0) m_DefaultId = id;
}

CFontTable::Entry& CFontTable::Resolve(int id) {
  auto it = m_Fonts.find(id);
  // When no font was ever added, m_DefaultId is -1 and m_Fallback is used. Its empty family fails
  // the availability check, so Realize gives it the default UI family.
  if (it == m_Fonts.end()) it = m_Fonts.find(m_DefaultId);
  Entry& entry = it != m_Fonts.end() ? it->second : m_Fallback;
  if (!entry.Font) Realize(entry);
  return entry;
}

void CFontTable::Realize(Entry& entry) {
  // The replacement is written back into Style, so the check runs once per made font and FamilyOf
  // reports the family actually used.
  if (!IsFontFamilyAvailable(entry.Style.Family)) entry.Style.Family = DefaultUiFontFamily();
  LOGFONTW font{};
  // A negative lfHeight requests the character height rather than the cell height. A size of 0 or
  // less is treated as 12.
  font.lfHeight = -ScaleToDpi(entry.Style.Size > 0 ? entry.Style.Size : 12, m_Dpi);
  font.lfWeight = entry.Style.Bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = entry.Style.Italic;
  font.lfUnderline = entry.Style.Underline;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  wcsncpy(font.lfFaceName, entry.Style.Family.c_str(), LF_FACESIZE - 1);
  entry.Font.Reset(::CreateFontIndirectW(&font));
  // If creating the requested font fails, a plain normal-weight font of the same height is tried
  // instead.
  if (!entry.Font) entry.Font.Reset(::CreateFontW(font.lfHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                                   0, 0, L"Tahoma"));
  ScopedScreenDC screen;
  ScopedSelectObject select(screen.Get(), entry.Font.Get());
  TEXTMETRICW metrics{};
  // The line height comes from the selected font's metrics; if measuring fails, the requested
  // character height is used.
  entry.LineHeight = ::GetTextMetricsW(screen.Get(), &metrics) ? metrics.tmHeight : -font.lfHeight;
}

HFONT CFontTable::Get(int id) { return Resolve(id).Font.Get(); }

int CFontTable::LineHeight(int id) { return Resolve(id).LineHeight; }

std::wstring CFontTable::FamilyOf(int id) { return Resolve(id).Style.Family; }

}  // namespace SkinUI
