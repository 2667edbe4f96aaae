#pragma once

// The rules of the Windows proxy settings over plain text: the per-scheme
// proxy list ("http=a:1;https=b:2", or one "host:port" for every scheme), the
// bypass list ("<local>;*.corp;10.*"), and the override a user or a test
// gives on the command line or in the environment. No system calls: the
// settings themselves come from system_proxy.h.

#include <optional>
#include <string>

namespace Utils {

// How one request reaches its server.
struct ProxyChoice {
  enum class Route {
    // Nothing is configured, or automatic configuration found nothing: the
    // request is made exactly as it always was.
    Unconfigured,
    // A connection without a proxy, chosen by the settings, a configuration
    // script or the override.
    Direct,
    // Through `proxyUrl`.
    Proxy,
  };
  Route route = Route::Unconfigured;
  // libcurl's form: "http://host:port", "socks4://host:port", ...
  std::string proxyUrl;
  // Where the choice came from, for the log ("system settings", "script", ...).
  std::string source;
  // Whether the proxy may be answered with the logged-on user's own
  // credentials (NTLM, Negotiate): only one configured by hand (the manual
  // settings, the command line's override) or named by a configuration
  // script whose URL was configured explicitly and is not plain http. A
  // proxy found by automatic detection can be announced by anyone on the
  // local network, a plain-http script changed by anyone on the way, and
  // the environment set by any program of the user: those never get them.
  bool integratedAuth = false;

  // "http://127.0.0.1:8080 (system settings)", "direct (script)", "none
  // configured", "direct (<source>)" for an unconfigured route with a source;
  // a user name and password in the override are masked.
  std::string Describe() const;
  bool operator==(const ProxyChoice& other) const {
    return route == other.route && proxyUrl == other.proxyUrl && source == other.source &&
           integratedAuth == other.integratedAuth;
  }
};

// What a proxy decision depends on: lower-case scheme and host (an IPv6
// literal without its brackets) and the port (the scheme's default when the
// URL names none).
struct UrlTarget {
  std::string scheme;
  std::string host;
  int port = 0;
};
// Null for a URL without "scheme://" and host, or with a port that is no number.
std::optional<UrlTarget> ParseUrlTarget(const std::string& url);

// The libcurl proxy URL that a Windows proxy list names for `scheme`: the
// entry "<scheme>=", else one without "=" (it serves every scheme), else a
// "socks=" entry (SOCKS version 4, as Windows uses it). Empty when the list
// names none or the entry is no usable "host[:port]". A missing port is 80
// (libcurl would assume 1080).
std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme);

// Whether the bypass list sends `target` past the proxy. Entries are
// separated by ";", "," or white space and compared without case; "*"
// matches any run of characters; an entry may start with "scheme://" and end
// with ":port". "<local>" matches a host name without a dot. Loopback
// ("localhost", "127.0.0.1", "::1") always goes direct unless the list holds
// "<-loopback>", as on Windows.
bool BypassesProxy(const std::string& bypassList, const UrlTarget& target);

// A manual configuration applied to one target: Proxy through the scheme's
// entry, or Direct when the target is bypassed or the list has no entry
// for its scheme. `trusted`: the list was configured by hand or by an
// explicitly named script fetched where nobody on the way could change it
// (see ProxyChoice::integratedAuth).
ProxyChoice ChooseManualProxy(const std::string& proxyList, const std::string& bypassList, const UrlTarget& target,
                              const std::string& source, bool trusted = true);

// A proxy text fit for the log: the user name and password of
// "scheme://user:password@host" or "user:password@host" become "***", up to
// the text's last "@" (a password may hold "/" unencoded).
std::string MaskProxyCredentials(const std::string& text);

// The override: "direct" (or "none") for no proxy; a proxy as "host:port" or
// "scheme://[user:password@]host:port" (http, https, socks4, socks4a, socks5,
// socks5h). Null when the text is none of them. `trusted`: it was named on
// the command line, so the proxy may get the user's own credentials; one
// named by the environment (which any program of the user can set for the
// next run) never does.
std::optional<ProxyChoice> ParseProxyOverride(const std::string& text, bool trusted = true);

// Whether a configuration script at `scriptUrl` may name proxies that get
// the user's own credentials: only when nobody on the way could have
// changed it (not fetched over plain http).
bool IsTrustedScriptUrl(const std::string& scriptUrl);

}  // namespace Utils
