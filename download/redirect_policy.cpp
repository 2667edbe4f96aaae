/*
 * These rules judge each redirect hop: JudgeRedirect classifies a move from one URL to the next,
 * and ResultFor turns that verdict into a CURLcode. ApplyRedirectLimits sets libcurl's hop cap and
 * allows only the starting URL's scheme for redirects.
 */
#include "download/redirect_policy.h"

#include <cctype>

namespace RedirectPolicy {

namespace {

bool HasScheme(const std::string& url, const char* scheme) {
  size_t i = 0;
  for (; scheme[i] != '\0'; ++i) {
    if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return url.compare(i, 3, "://") == 0;
}

}  // namespace

Verdict JudgeRedirect(const std::string& from, const std::string& to, int hop) {
  if (hop > kMaxHops) return Verdict::TooManyHops;
  const bool toHttps = HasScheme(to, "https");
  if (!toHttps && !HasScheme(to, "http")) return Verdict::NotWeb;
  // A move from https to http is refused; a move from http to https is followed.
  if (HasScheme(from, "https") && !toHttps) return Verdict::Downgrade;
  return Verdict::Follow;
}

CURLcode ResultFor(Verdict verdict) {
  switch (verdict) {
    case Verdict::Follow:
      return CURLE_OK;
    case Verdict::TooManyHops:
      return CURLE_TOO_MANY_REDIRECTS;
    case Verdict::Downgrade:
    case Verdict::NotWeb:
      return CURLE_UNSUPPORTED_PROTOCOL;
  }
  return CURLE_UNSUPPORTED_PROTOCOL;
}

CURLcode ApplyRedirectLimits(CURL* handle, const std::string& url) {
  CURLcode result = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxHops));
  // A file URL has no redirects; leave libcurl's default for it.
  if (HasScheme(url, "https")) {
    // The result is nonzero when either call failed.
    result = static_cast<CURLcode>(result | curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  } else if (HasScheme(url, "http")) {
    result = static_cast<CURLcode>(result | curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http"));
  }
  return result;
}

}  // namespace RedirectPolicy
