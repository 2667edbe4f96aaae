#include "settings/web_url.h"

#include <cwctype>

namespace Settings {

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != L'\0'; ++i) {
    // Only the text is lowered, so every prefix passed must already be lower case.
    if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool IsForbiddenInUrl(wchar_t c) {
  return c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == L'"' || c == L'\'' || c == L'\\' ||
         c == L'<' || c == L'>' || c == L'`';
}

bool IsPort(const std::wstring& text) {
  // Five digits at most keep the sum within unsigned; "00080" is 80 and passes, "0" fails.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool IsWebUrl(const std::wstring& url) {
  size_t start = 0;
  if (StartsWithNoCase(url, L"http://")) {
    start = 7;
  } else if (StartsWithNoCase(url, L"https://")) {
    start = 8;
  } else {
    return false;
  }
  for (const wchar_t c : url) {
    if (IsForbiddenInUrl(c)) return false;
  }
  const size_t end = url.find_first_of(L"/?#", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  const size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  std::wstring host = authority;
  if (!authority.empty() && authority[0] == L'[') {
    const size_t close = authority.find(L']');
    // "[]" has close == 1, an empty literal.
    if (close == std::wstring::npos || close == 1) return false;
    host = authority.substr(1, close - 1);
    const std::wstring rest = authority.substr(close + 1);
    if (!rest.empty() && (rest[0] != L':' || !IsPort(rest.substr(1)))) return false;
    return host.find_first_not_of(L"0123456789abcdefABCDEF:.") == std::wstring::npos;
  }
  const size_t colon = authority.rfind(L':');
  if (colon != std::wstring::npos) {
    if (!IsPort(authority.substr(colon + 1))) return false;
    host = authority.substr(0, colon);
  }
  // Without brackets a host holding a second colon is refused: "a:b:80" leaves "a:b".
  return !host.empty() && host.find_first_of(L":[]") == std::wstring::npos;
}

bool IsNameSuffix(const std::wstring& suffix) {
  // An empty suffix passes.
  if (suffix.size() > 64 || suffix.find(L"..") != std::wstring::npos) return false;
  for (const wchar_t c : suffix) {
    if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'/' || c == L':') return false;
  }
  return true;
}

}  // namespace Settings
