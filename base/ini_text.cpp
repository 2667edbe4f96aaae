#include "base/ini_text.h"

#include <cwchar>

#include "base/text_convert.h"

namespace Utils {

namespace {

constexpr size_t kNone = std::wstring::npos;

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r");
  if (first == kNone) return {};
  const size_t last = text.find_last_not_of(L" \t\r");
  return text.substr(first, last - first + 1);
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && ::_wcsnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The section named by a header line ("[Name]"), or false.
bool HeaderName(const std::wstring& line, std::wstring& name) {
  const std::wstring text = Trimmed(line);
  if (text.empty() || text[0] != L'[') return false;
  const size_t close = text.find(L']');
  if (close == kNone) return false;
  name = Trimmed(text.substr(1, close - 1));
  return true;
}

}  // namespace

IniText::IniText(const std::wstring& text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(L'\n', start);
    if (end == kNone) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    m_Lines.push_back(line);
    start = end + 1;
  }
}

size_t IniText::FindSection(const std::wstring& section) const {
  std::wstring name;
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    if (HeaderName(m_Lines[i], name) && SameText(name, Trimmed(section))) return i;
  }
  return kNone;
}

size_t IniText::SectionEnd(size_t header) const {
  std::wstring name;
  size_t end = header + 1;
  while (end < m_Lines.size() && !HeaderName(m_Lines[end], name)) ++end;
  return end;
}

size_t IniText::FindKey(size_t header, const std::wstring& key) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    const size_t equals = m_Lines[i].find(L'=');
    if (equals != kNone && SameText(Trimmed(m_Lines[i].substr(0, equals)), Trimmed(key))) return i;
  }
  return kNone;
}

bool IniText::Has(const std::wstring& section, const std::wstring& key) const {
  const size_t header = FindSection(section);
  return header != kNone && FindKey(header, key) != kNone;
}

std::wstring IniText::Get(const std::wstring& section, const std::wstring& key, const std::wstring& fallback) const {
  const size_t header = FindSection(section);
  const size_t line = header == kNone ? kNone : FindKey(header, key);
  if (line == kNone) return fallback;
  std::wstring value = Trimmed(m_Lines[line].substr(m_Lines[line].find(L'=') + 1));
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

void IniText::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  const std::wstring line = key + L"=" + value;
  const size_t header = FindSection(section);
  if (header == kNone) {
    m_Lines.push_back(L"[" + section + L"]");
    m_Lines.push_back(line);
    return;
  }
  const size_t existing = FindKey(header, key);
  if (existing != kNone) {
    m_Lines[existing] = line;
    return;
  }
  size_t after = SectionEnd(header);
  while (after > header + 1 && Trimmed(m_Lines[after - 1]).empty()) --after;
  m_Lines.insert(m_Lines.begin() + static_cast<std::ptrdiff_t>(after), line);
}

std::wstring IniText::Text() const {
  std::wstring text;
  for (const std::wstring& line : m_Lines) text += line + L"\r\n";
  return text;
}

std::wstring DecodeIniBytes(const std::string& bytes, bool& utf16) {
  utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
          static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (!utf16) return MultiByteToWide(bytes, 0);
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                   (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
  }
  return text;
}

std::string EncodeIniText(const std::wstring& text, bool utf16) {
  if (!utf16) return WideToMultiByte(text, 0);
  std::string bytes = "\xFF\xFE";
  for (const wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

}  // namespace Utils
