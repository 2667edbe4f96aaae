/*
 * Builds the two kinds of libcurl request on a reused handle. ProbePackage sends HEAD requests and
 * follows redirects itself, one hop at a time, while CollectValidators keeps the validators of the
 * last answer. ApplyTransfer sets every option of a GET. Both reset the handle first, and the
 * probe resets it again on return, because its options point at a header list that dies with the
 * call; a reset keeps the handle's open connection. Option results are ORed, so any failed setting
 * leaves a nonzero code.
 */
#include "download/curl_request.h"

#include <cstring>

#include "base/debug_log.h"
#include "download/curl_connection.h"
#include "download/curl_handles.h"
#include "download/redirect_policy.h"
#include "download/request_limits.h"

namespace {

// Drops leading spaces and tabs and trailing CR, LF and spaces: " abc\r\n" gives "abc". A value
// that is all blanks gives an empty string.
std::string Trimmed(const char* data, size_t size) {
  size_t first = 0;
  while (first < size && (data[first] == ' ' || data[first] == '\t')) ++first;
  while (size > first && (data[size - 1] == '\r' || data[size - 1] == '\n' || data[size - 1] == ' ')) --size;
  return std::string(data + first, size - first);
}

// True only when the line starts with `name`, in any case, directly followed by a colon; `size >
// length` keeps line[length] inside the data.
bool HasName(const char* line, size_t size, const char* name) {
  const size_t length = strlen(name);
  return size > length && line[length] == ':' && _strnicmp(line, name, length) == 0;
}

}  // namespace

size_t ResponseValidators::CollectValidators(char* data, size_t size, size_t count, void* validatorsPointer) {
  auto* validators = static_cast<ResponseValidators*>(validatorsPointer);
  const size_t bytes = size * count;
  // Each answer (a redirect, then the file) begins with its status line.
  if (bytes >= 5 && strncmp(data, "HTTP/", 5) == 0) {
    *validators = ResponseValidators();
  } else if (HasName(data, bytes, "ETag")) {
    validators->etag = Trimmed(data + 5, bytes - 5);
  } else if (HasName(data, bytes, "Last-Modified")) {
    validators->lastModified = Trimmed(data + 14, bytes - 14);
  }
  // Returning fewer bytes than were given would make libcurl fail the request.
  return bytes;
}

PackageProbe ProbePackage(CURL* handle, const std::string& url, bool followRedirects,
                          const std::atomic<bool>* abort) {
  PackageProbe probe;
  curl_easy_reset(handle);
  ResponseValidators validators;
  UniqueCurlSlist headers;
  // A header list that could not be built is kept in `result`, so every hop then skips its perform
  // and reports out of memory.
  CURLcode result = AppendHeader(headers, "Connection: keep-alive") ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  auto set = [&result](CURLcode optionResult) { result = static_cast<CURLcode>(result | optionResult); };
  set(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get()));
  // Redirects are followed here, hop by hop, so that each one is judged
  // (redirect_policy.h) before anything is asked of its target.
  set(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(handle, CURLOPT_NOBODY, 1L));
  set(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardBody));
  set(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ResponseValidators::CollectValidators));
  set(curl_easy_setopt(handle, CURLOPT_HEADERDATA, &validators));
  set(DownloadLimits::ApplyToProbe(handle, abort));

  std::string current = url;
  for (int hop = 0;; ++hop) {
    // Each hop starts from the option results, so a failed setting becomes probe.result without a
    // request being sent.
    CURLcode request = result;
    request = static_cast<CURLcode>(request | curl_easy_setopt(handle, CURLOPT_URL, current.c_str()));
    request = static_cast<CURLcode>(request | CurlConnection::Apply(handle, current));
    probe.result = request;
    if (request == CURLE_OK) probe.result = curl_easy_perform(handle);
    // Without redirects to follow, the first answer is final, whatever its status.
    if (probe.result != CURLE_OK || !followRedirects) break;
    long status = 0;
    char* next = nullptr;
    // Only a 3xx status with a target libcurl could work out counts as a redirect; any other
    // answer ends the loop as the final one.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 300 || status > 399 ||
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) {
      break;
    }
    // hop + 1 numbers this redirect, so the first redirect is judged as redirect 1.
    const RedirectPolicy::Verdict verdict = RedirectPolicy::JudgeRedirect(current, next, hop + 1);
    if (verdict != RedirectPolicy::Verdict::Follow) {
      probe.result = RedirectPolicy::ResultFor(verdict);
      LOG_LINE(L"ProbePackage", L"redirect %d refused (%s): %S -> %S\r\n", hop + 1,
               verdict == RedirectPolicy::Verdict::TooManyHops ? L"too many" : L"not to https/http as required",
               current.c_str(), next);
      break;
    }
    // The next answer's status line clears the validators, so only the last answer's ETag and
    // Last-Modified remain.
    current = next;
  }

  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    probe.finalUrl = effective;
  }
  // Stays -1 when getinfo fails; libcurl also gives -1 when the answer named no length.
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) probe.length = length;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status) != CURLE_OK) probe.status = 0;
  probe.etag = validators.etag;
  probe.lastModified = validators.lastModified;
  // The options point at this call's header list; the handle (and its
  // connection) is kept for the next request.
  curl_easy_reset(handle);
  return probe;
}

// The header list in `setup` stays the caller's and must outlive the perform, as libcurl keeps
// only its pointer.
CURLcode ApplyTransfer(CURL* handle, const TransferSetup& setup) {
  curl_easy_reset(handle);
  CURLcode result = CURLE_OK;
  auto set = [&result](CURLcode optionResult) { result = static_cast<CURLcode>(result | optionResult); };
  if (setup.headers) set(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, setup.headers));
  set(curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L));
  set(curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, 10L));
  set(curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, 10L));
  set(curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L));
  set(curl_easy_setopt(handle, CURLOPT_URL, setup.url.c_str()));
  set(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L));
  set(RedirectPolicy::ApplyRedirectLimits(handle, setup.url));
  set(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, setup.write));
  set(curl_easy_setopt(handle, CURLOPT_WRITEDATA, setup.writeData));
  set(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, setup.progress));
  set(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, setup.progressData));
  set(curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L));
  set(CurlConnection::Apply(handle, setup.url));
  set(DownloadLimits::ApplyToTransfer(handle, setup.stallSeconds));
  set(curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes));
  // Range and resume offset are each set only when given; with neither, the whole file is asked
  // for.
  if (setup.range) set(curl_easy_setopt(handle, CURLOPT_RANGE, setup.range));
  if (setup.resumeFrom > 0) set(curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, setup.resumeFrom));
  return result;
}
