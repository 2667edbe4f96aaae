#pragma once

// Which proxy a request to a URL goes through, from the current user's
// Internet settings (the manual proxy per scheme with its bypass list,
// automatic detection and the configuration script), unless an override
// names one for the whole run.
//
// The answer is computed once per run and URL target (scheme, host and port)
// and kept; any thread may ask, the first asker of a target waits for it.
// Automatic detection and the script may take the network: they get
// kAutomaticProxyWaitMs, after which the request goes direct. Never ask on
// the UI thread.

#include <string>

#include "utils/proxy_rules.h"

namespace Utils {

// Read once, on the first question, when no override was set before it.
inline constexpr wchar_t kProxyOverrideVariable[] = L"TOVREL_PROXY";
inline constexpr unsigned kAutomaticProxyWaitMs = 5000;

// Throws only what reading the settings threw (never for their content);
// callers on worker threads turn that into a failed request.
ProxyChoice ProxyForUrl(const std::string& url);

// Replaces the system settings (and the environment variable) for the rest
// of the run; false, with nothing changed, when the text is not understood
// (see ParseProxyOverride). Call it before the first request.
bool SetProxyOverride(const std::string& text);

// Forgets the cached answers and the override (tests only; no request may
// be asking meanwhile).
void ResetProxyChoicesForTesting();

}  // namespace Utils
