#include "download/curl_connection.h"

#include <windows.h>

#include <mutex>

#include "base/debug_log.h"
#include "base/text_convert.h"
#include "download/tls_trust.h"
#include "utils/system_proxy.h"

namespace CurlConnection {

namespace {

std::mutex g_Lock;
std::wstring g_LastProxy;

CURLcode ApplyProxy(CURL* handle, const Utils::ProxyChoice& choice) {
  switch (choice.route) {
    case Utils::ProxyChoice::Route::Unconfigured:
      return CURLE_OK;
    case Utils::ProxyChoice::Route::Direct:
      // Empty: no proxy at all, whatever libcurl would find elsewhere.
      return curl_easy_setopt(handle, CURLOPT_PROXY, "");
    case Utils::ProxyChoice::Route::Proxy:
      break;
  }
  CURLcode result = curl_easy_setopt(handle, CURLOPT_PROXY, choice.proxyUrl.c_str());
  if (!choice.integratedAuth) return result;
  auto set = [&result](CURLcode optionResult) { result = static_cast<CURLcode>(result | optionResult); };
  // An empty user name and password make libcurl's SSPI answer a proxy's
  // challenge with the logged-on user's own credentials.
  set(curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE)));
  set(curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, ":"));
  return result;
}

}  // namespace

CURLcode Apply(CURL* handle, const std::string& url) {
  Utils::ProxyChoice choice;
  try {
    choice = Utils::ProxyForUrl(url);
  } catch (...) {
    // The request fails like any other that cannot be set up.
    LOG_LINE(L"CurlConnection::Apply", L"no proxy answer for %S\r\n", url.c_str());
    return CURLE_FAILED_INIT;
  }
  const std::wstring described = Utils::MultiByteToWide(choice.Describe(), CP_UTF8);
  LOG_LINE(L"CurlConnection::Apply", L"proxy %s for %S\r\n", described.c_str(), url.c_str());
  if (choice.route != Utils::ProxyChoice::Route::Unconfigured) {
    std::lock_guard<std::mutex> hold(g_Lock);
    g_LastProxy = described;
  }
  return static_cast<CURLcode>(ApplyProxy(handle, choice) | DownloadTls::Apply(handle));
}

std::wstring LastProxyUsed() {
  std::lock_guard<std::mutex> hold(g_Lock);
  return g_LastProxy;
}

}  // namespace CurlConnection
