#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/scoped_resource.h"

typedef void CURL;

namespace beacon_analytics {

struct HttpResponse {
  int32_t status = -1;  // -1 when no HTTP status was obtained
  std::string body;
  // Header lines split at their first colon, trimmed; a line without a colon
  // is kept as a name with the value "present".
  std::map<std::string, std::string> headers;
};

// Adds one raw header line (as libcurl hands it over) to headers.
void AddHeaderLine(const std::string& line, std::map<std::string, std::string>& headers);

// POST exchanges over one libcurl easy handle, one at a time; the handle
// keeps its connection from one exchange to the next. Redirects are not
// followed. Certificate checks stay on: the records carry the user's
// identifiers. Blocking; run it on a delivery thread, never under a lock that
// record producers take.
class HttpRequest {
 public:
  // Throws std::runtime_error("Couldn't initialize curl handle") when no
  // easy handle can be had.
  explicit HttpRequest(std::string baseUrl);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  void SetTimeoutSeconds(long seconds) { m_TimeoutSeconds = seconds; }
  // Trusted certificates for this exchange instead of the system store.
  void SetCaFile(std::string caFile) { m_CaFile = std::move(caFile); }
  // Null: libcurl's own choice; empty: no proxy; else the proxy's URL. With
  // `integratedAuth` the proxy may ask for the user's own credentials (SSPI:
  // NTLM or Negotiate). An https exchange is tunnelled with CONNECT, its
  // certificate checked as always.
  void SetProxy(std::optional<std::string> proxy, bool integratedAuth) {
    m_Proxy = std::move(proxy);
    m_ProxyIntegratedAuth = integratedAuth;
  }

  HttpResponse Post(const std::string& url, const std::string& body, const std::string& userAgent);

 private:
  // The easy handle's owner; Close is curl_easy_cleanup.
  struct CurlEasyTraits {
    using Type = CURL*;
    static Type Empty() noexcept { return nullptr; }
    static bool IsValid(Type handle) noexcept { return handle != nullptr; }
    static void Close(Type handle) noexcept;
  };

  std::string m_BaseUrl;
  Utils::ScopedResource<CurlEasyTraits> m_Handle;
  long m_TimeoutSeconds = 0;
  std::string m_CaFile;
  std::optional<std::string> m_Proxy;
  bool m_ProxyIntegratedAuth = false;
};

}  // namespace beacon_analytics
