#pragma once

#include <curl/curl.h>

#include <string>

// How every libcurl request of the downloaders reaches its server: the
// certificate trust of tls_trust.h and the proxy that the user's settings
// (or the run's override) choose for the request's URL. Probes, transfers
// and parts are all configured here, so none of them escapes either.
namespace CurlConnection {

// Sets both on `handle` for a request of `url` and logs the proxy; returns
// the option-setting result. Called on the request's own thread: the first
// request to a host may wait for the proxy answer (system_proxy.h). A
// redirect keeps the request's proxy.
//
// Through a proxy configured by hand or by an explicitly named script, the
// proxy may ask for the user's own credentials (NTLM or Negotiate through
// SSPI, never a stored password); one found by automatic detection never
// gets them. A proxy answer that cannot be had fails the request
// (CURLE_FAILED_INIT). An https URL is tunnelled
// with CONNECT and its certificate checked as on a direct connection.
CURLcode Apply(CURL* handle, const std::string& url);

// The proxy of the latest request, as its log line names it; empty while no
// request had a proxy setting to follow (nothing configured, no override).
std::wstring LastProxyUsed();

}  // namespace CurlConnection
