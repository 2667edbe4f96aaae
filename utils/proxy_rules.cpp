#include "utils/proxy_rules.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Utils {

namespace {

constexpr char kOverrideSource[] = "override";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const char* kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(separators, start);
    const std::string part = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A port from text that anyone may have written: digits only, 1 to 65535,
// never an exception (a bypass entry "*.corp:99999999999" is simply no
// port).
bool ParsePort(const std::string& text, int& port) {
  if (!AllDigits(text)) return false;
  long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    if (value > 65535) return false;
  }
  if (value < 1) return false;
  port = static_cast<int>(value);
  return true;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  if (scheme.compare(0, 5, "socks") == 0) return 1080;
  return 0;
}

// "host[:port]" (an IPv6 host in brackets) into host and port text; false
// when the port is there but no number from 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  size_t colon = std::string::npos;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      colon = close + 1;
    }
  } else {
    colon = text.rfind(':');
    host = text.substr(0, colon);
  }
  port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  if (host.empty()) return false;
  if (colon == std::string::npos) return true;
  int number = 0;
  return ParsePort(port, number);
}

bool IsProxyScheme(const std::string& scheme) {
  static const char* const kSchemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  return std::find(std::begin(kSchemes), std::end(kSchemes), scheme) != std::end(kSchemes);
}

// One proxy address as libcurl takes it; `defaultScheme` applies when the
// text names none. Empty when unusable. User information stays as given.
std::string ProxyUrl(const std::string& text, const std::string& defaultScheme) {
  std::string scheme = defaultScheme;
  std::string rest = Trim(text);
  const size_t separator = rest.find("://");
  if (separator != std::string::npos) {
    scheme = Lower(rest.substr(0, separator));
    rest = rest.substr(separator + 3);
  }
  if (!IsProxyScheme(scheme)) return std::string();
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t at = rest.rfind('@');
  const std::string userInfo = at == std::string::npos ? std::string() : rest.substr(0, at + 1);
  const std::string address = at == std::string::npos ? rest : rest.substr(at + 1);
  std::string host;
  std::string port;
  if (address.find_first_of("/?# ") != std::string::npos || !SplitHostPort(address, host, port)) return std::string();
  if (port.empty()) port = std::to_string(DefaultPort(scheme));
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return scheme + "://" + userInfo + shownHost + ":" + port;
}

// Glob match without case; "*" matches any run of characters.
bool Matches(const std::string& pattern, const std::string& text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string::npos;
  size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                         std::tolower(static_cast<unsigned char>(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsLoopback(const std::string& host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

bool EntryMatches(const std::string& entry, const UrlTarget& target) {
  if (entry == "<local>") return target.host.find_first_of(".:") == std::string::npos;
  std::string rest = entry;
  const size_t separator = rest.find("://");
  if (separator != std::string::npos) {
    if (Lower(rest.substr(0, separator)) != target.scheme) return false;
    rest = rest.substr(separator + 3);
  }
  // A port only when what follows the last colon is one (or "*"): a bare
  // IPv6 pattern keeps its colons.
  const size_t colon = rest.rfind(':');
  if (colon != std::string::npos && rest.find(':') == colon) {
    const std::string port = rest.substr(colon + 1);
    if (AllDigits(port) || port == "*") {
      int number = 0;
      // A port no server can have matches nothing.
      if (port != "*" && (!ParsePort(port, number) || number != target.port)) return false;
      rest = rest.substr(0, colon);
    }
  }
  if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
  return !rest.empty() && Matches(rest, target.host);
}

}  // namespace

std::string ProxyChoice::Describe() const {
  switch (route) {
    case Route::Unconfigured:
      return source.empty() ? "none configured" : "direct (" + source + ")";
    case Route::Direct:
      return "direct (" + source + ")";
    case Route::Proxy:
      break;
  }
  return MaskProxyCredentials(proxyUrl) + " (" + source + ")";
}

std::optional<UrlTarget> ParseUrlTarget(const std::string& url) {
  const size_t separator = url.find("://");
  if (separator == std::string::npos || separator == 0) return std::nullopt;
  UrlTarget target;
  target.scheme = Lower(url.substr(0, separator));
  std::string authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string port;
  if (!SplitHostPort(authority, target.host, port)) return std::nullopt;
  target.host = Lower(target.host);
  target.port = DefaultPort(target.scheme);
  if (!port.empty() && !ParsePort(port, target.port)) return std::nullopt;
  return target;
}

std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme) {
  std::string forScheme;
  std::string forAll;
  std::string socks;
  // Entries are separated by ";" or white space; white space around "="
  // belongs to its entry.
  std::string compact;
  for (size_t i = 0; i < proxyList.size(); ++i) {
    const char c = proxyList[i];
    if (c == ' ' || c == '\t') {
      const size_t next = proxyList.find_first_not_of(" \t", i);
      if ((!compact.empty() && compact.back() == '=') || (next != std::string::npos && proxyList[next] == '=')) continue;
    }
    compact += c;
  }
  for (const std::string& entry : Split(compact, "; \t\r\n")) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (forAll.empty()) forAll = entry;
      continue;
    }
    const std::string name = Lower(Trim(entry.substr(0, equals)));
    const std::string value = Trim(entry.substr(equals + 1));
    if (name == scheme && forScheme.empty()) forScheme = value;
    if (name == "socks" && socks.empty()) socks = value;
  }
  if (!forScheme.empty()) return ProxyUrl(forScheme, "http");
  if (!forAll.empty()) return ProxyUrl(forAll, "http");
  if (!socks.empty()) return ProxyUrl(socks, "socks4");
  return std::string();
}

bool BypassesProxy(const std::string& bypassList, const UrlTarget& target) {
  const std::vector<std::string> entries = Split(bypassList, ";, \t\r\n");
  const bool loopbackThroughProxy =
      std::any_of(entries.begin(), entries.end(), [](const std::string& entry) { return Lower(entry) == "<-loopback>"; });
  if (!loopbackThroughProxy && IsLoopback(target.host)) return true;
  return std::any_of(entries.begin(), entries.end(),
                     [&target](const std::string& entry) { return EntryMatches(Lower(entry), target); });
}

ProxyChoice ChooseManualProxy(const std::string& proxyList, const std::string& bypassList, const UrlTarget& target,
                              const std::string& source, bool trusted) {
  ProxyChoice choice;
  choice.source = source;
  choice.proxyUrl = BypassesProxy(bypassList, target) ? std::string() : ProxyForScheme(proxyList, target.scheme);
  choice.route = choice.proxyUrl.empty() ? ProxyChoice::Route::Direct : ProxyChoice::Route::Proxy;
  choice.integratedAuth = trusted && choice.route == ProxyChoice::Route::Proxy;
  return choice;
}

std::string MaskProxyCredentials(const std::string& text) {
  const size_t separator = text.find("://");
  const size_t start = separator == std::string::npos ? 0 : separator + 3;
  // To the last "@": a password may hold "/" unencoded.
  const size_t at = text.rfind('@');
  if (at == std::string::npos || at < start) return text;
  return text.substr(0, start) + "***" + text.substr(at);
}

bool IsTrustedScriptUrl(const std::string& scriptUrl) { return Lower(Trim(scriptUrl)).compare(0, 7, "http://") != 0; }

std::optional<ProxyChoice> ParseProxyOverride(const std::string& text, bool trusted) {
  const std::string trimmed = Trim(text);
  ProxyChoice choice;
  choice.source = kOverrideSource;
  const std::string lower = Lower(trimmed);
  if (lower == "direct" || lower == "none") {
    choice.route = ProxyChoice::Route::Direct;
    return choice;
  }
  if (trimmed.find_first_of("=; \t") != std::string::npos) return std::nullopt;
  choice.proxyUrl = ProxyUrl(trimmed, "http");
  if (choice.proxyUrl.empty()) return std::nullopt;
  choice.route = ProxyChoice::Route::Proxy;
  choice.integratedAuth = trusted;
  return choice;
}

}  // namespace Utils
