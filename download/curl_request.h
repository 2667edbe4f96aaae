#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

// The libcurl requests both libcurl downloaders make: the probe that finds
// where the package URL leads and how long the package is, and the options
// of a transfer. Every request gets its connection settings (proxy, trust)
// and its time limits here, so no request escapes them.

// Larger receive blocks than libcurl's 16 KiB default mean fewer receive
// calls, writes and callbacks per megabyte; the bytes written are the same.
constexpr long kReceiveBufferBytes = 1024 * 1024;

// What one HEAD request found out about the package.
struct PackageProbe {
  CURLcode result = CURLE_OK;  // of the option settings, then of the request
  std::string finalUrl;        // after redirects; empty when libcurl has none
  int64_t length = -1;         // Content-Length; -1 when the answer gave none
  long status = 0;             // HTTP status of the last answer; 0 without one
  // The last answer's validators, which a later ranged request names in
  // If-Range so that it never continues another version of the file.
  std::string etag;
  std::string lastModified;
  // Whether the last answer's status is from 200 to `highestGood`.
  bool StatusWithin(long highestGood) const { return status >= 200 && status <= highestGood; }
};

// Sends one HEAD request for `url` on `handle` (reset first, so its open
// connection is reused) and reads the answer. Redirects are followed when
// `followRedirects`. The request ends when the probe time limit runs out or
// once `abort` (may be null) is set.
PackageProbe ProbePackage(CURL* handle, const std::string& url, bool followRedirects,
                          const std::atomic<bool>* abort);

// One GET of the package (or of a byte range of it) into a write function.
struct TransferSetup {
  TransferSetup(std::string url, curl_write_callback write, void* writeData, curl_xferinfo_callback progress,
                void* progressData, long stallSeconds)
      : url(std::move(url)),
        write(write),
        writeData(writeData),
        progress(progress),
        progressData(progressData),
        stallSeconds(stallSeconds) {}

  std::string url;
  curl_write_callback write;
  void* writeData;
  curl_xferinfo_callback progress;
  void* progressData;
  long stallSeconds;  // the low-speed limit of request_limits.h
  curl_slist* headers = nullptr;  // extra request headers (stay the caller's)
  const char* range = nullptr;    // "first-last"; null: no range
  curl_off_t resumeFrom = 0;      // >0: ask for the rest from this offset
};

// Sets every option of a transfer on `handle`; the OR of the results.
CURLcode ApplyTransfer(CURL* handle, const TransferSetup& setup);

// The "ETag" and "Last-Modified" of the last answer a request received
// (redirects before it do not count): give CollectValidators as the
// handle's header function and the object as its header data.
struct ResponseValidators {
  std::string etag;
  std::string lastModified;
  static size_t CollectValidators(char* data, size_t size, size_t count, void* validators);
};
