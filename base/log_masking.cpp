#include "base/log_masking.h"

#include <string>

std::wstring MaskUrlCredentials(const std::wstring& line) {
  std::wstring masked;
  size_t done = 0;
  for (size_t scheme = line.find(L"://"); scheme != std::wstring::npos; scheme = line.find(L"://", scheme + 3)) {
    const size_t start = scheme + 3;
    if (start < done) continue;
    // The URL as far as it can reach in a line. A password may hold "/",
    // "?" or "#" where its writer did not encode them, so everything up to
    // the token's last "@" is taken for user information.
    const size_t end = line.find_first_of(L" \t\r\n\"'<>", start);
    const size_t at = line.rfind(L'@', end == std::wstring::npos ? std::wstring::npos : end - 1);
    if (at == std::wstring::npos || at < start || (end != std::wstring::npos && at >= end)) continue;
    masked.append(line, done, start - done);
    masked += L"***";
    done = at;
  }
  if (done == 0) return line;
  masked.append(line, done, std::wstring::npos);
  return masked;
}
