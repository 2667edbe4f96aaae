/*
 * Keeps one process-wide set of request limits behind a lock and turns a snapshot of them into
 * libcurl options: probes get connect and overall limits plus an abort flag, transfers get connect
 * and low-speed limits.
 */
#include "download/request_limits.h"

#include <mutex>

namespace DownloadLimits {

namespace {

std::mutex g_Lock;
RequestLimits g_Limits;

// libcurl calls this while the probe runs, and a nonzero return ends the request, so a set flag
// aborts it and a null flag never does.
int ProbeProgress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return abort && static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

RequestLimits Current() {
  std::lock_guard<std::mutex> hold(g_Lock);
  return g_Limits;
}

void SetForTesting(const RequestLimits& limits) {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_Limits = limits;
}

CURLcode ApplyToProbe(CURL* handle, const std::atomic<bool>* abort) {
  const RequestLimits limits = Current();
  CURLcode result = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  // ORing keeps the result zero only while every option is accepted.
  auto set = [&result](CURLcode optionResult) { result = static_cast<CURLcode>(result | optionResult); };
  set(curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.probeSeconds));
  set(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ProbeProgress));
  set(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort)));
  return result;
}

// There is no overall limit here, so a long download may take any time. For example, with
// stallSeconds 30 it ends only after 30 seconds below one byte per second.
CURLcode ApplyToTransfer(CURL* handle, long stallSeconds) {
  CURLcode result = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, Current().connectSeconds);
  auto set = [&result](CURLcode optionResult) { result = static_cast<CURLcode>(result | optionResult); };
  set(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, RequestLimits::kLowSpeedBytes));
  set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds));
  return result;
}

}  // namespace DownloadLimits
