#pragma once

// Where the package URL may lead. The package runs with administrator
// rights, so a redirect chain may not be endless, and once a hop is
// encrypted no later hop may drop to plain HTTP (where anyone on the path
// could answer with another program and a digest to match it).
//
// The probe follows redirects itself, one hop at a time, and asks
// JudgeRedirect about each; a transfer starts at the URL the probe found
// final, and ApplyRedirectLimits keeps libcurl's own following there to the
// same rules. Stateless; any thread.

#include <curl/curl.h>

#include <string>

namespace RedirectPolicy {

constexpr int kMaxHops = 10;

enum class Verdict {
  Follow,
  TooManyHops,  // the hop would be the 11th
  Downgrade,    // from https to anything but https
  NotWeb,       // to a scheme other than http or https
};

// The `hop`-th redirect (counting from 1) of a chain, from `from` to `to`
// (both absolute URLs).
Verdict JudgeRedirect(const std::string& from, const std::string& to, int hop);

// The libcurl result a refused hop ends the request with.
CURLcode ResultFor(Verdict verdict);

// Redirect options of a transfer of `url`: at most kMaxHops hops, and only
// to its own scheme (an https transfer stays on https, an http one on http,
// so a chain through https can never come back to http).
CURLcode ApplyRedirectLimits(CURL* handle, const std::string& url);

}  // namespace RedirectPolicy
