#pragma once

#include <curl/curl.h>

#include <atomic>

// How long a download request may wait on a server that sends nothing.
// A stalled server must end in a failed attempt, never in a run that reports
// nothing: the pipeline, the window and shutdown all wait for the downloader.
//
// The product keeps the defaults; tests shorten them so that a stall shows
// within seconds. Set them before any download starts.
struct RequestLimits {
  // A transfer of the single-stream and of the system downloader that
  // receives nothing for this long ends its attempt (libcurl: below
  // kLowSpeedBytes per second; the system downloader: no notification at all).
  long stallSeconds = 30;
  // The same for each part of the multi-part downloader.
  long partStallSeconds = 5;
  // The whole of one probe (HEAD request): its answer carries no body, so a
  // slow one is a stalled one.
  long probeSeconds = 30;
  long connectSeconds = 60;

  static constexpr long kLowSpeedBytes = 1;
};

namespace DownloadLimits {

RequestLimits Current();
void SetForTesting(const RequestLimits& limits);

// Options of a probe: the connect and overall limits, and a progress function
// that ends the request once `abort` (may be null) is set, from any thread.
CURLcode ApplyToProbe(CURL* handle, const std::atomic<bool>* abort);
// Options of a transfer: the connect limit and the low-speed limit of
// `stallSeconds`. The caller's own progress function does the aborting.
CURLcode ApplyToTransfer(CURL* handle, long stallSeconds);

}  // namespace DownloadLimits
