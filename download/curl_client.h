#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "download/curl_handles.h"
#include "download/curl_request.h"
#include "download/curl_session.h"
#include "download/package_digest.h"
#include "download/resume_record.h"

class PartFileSink;

// libcurl for the single-stream downloader: the probes that find the
// package's final URL and length, and one resumable transfer into
// "<destination>.part", renamed to the destination once complete. The probes
// and the transfer go over one connection (CurlSession); a transfer after a
// dropped connection opens a new one.
//
// A part file left by an earlier program run (the installer was killed) is
// continued when its ResumeRecord names the package the probe finds now;
// otherwise it is deleted and the package fetched from its first byte. Every
// resumed request is conditional on the server's validator (If-Range).
//
// One thread at a time uses an object (its owner's worker); the progress
// callback runs inside Start on that thread. m_Abort may be set from any thread.
class CurlClient {
 public:
  // (owner, average speed in bytes/s, reserved, percent done)
  using ProgressHook = void (*)(void* owner, double speed, double reserved, double percent);

  // Own results of Start besides libcurl's CURLcode values.
  static constexpr int32_t kDestinationUnwritable = -995;
  static constexpr int32_t kPartFileUnopenable = -996;
  static constexpr int32_t kNoCurlHandle = -997;
  static constexpr int32_t kNoUsableLength = -998;

  CurlClient(const std::wstring& url, const std::wstring& filePath, void* owner, ProgressHook hook);
  // Stops a running transfer or probe at its next progress notification (at
  // least once a second, also while the server sends nothing) and deletes the
  // part file and its record: only a killed run leaves them behind.
  ~CurlClient();
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // One transfer attempt: 0 when the file is complete at the destination, else
  // a CURLcode or one of the own results. A failed attempt leaves the part
  // file for the next call to resume.
  int32_t Start();

  // The part file (true) or the destination (false).
  std::wstring GetFilePath(bool partFile) const;
  // The URL after redirects as the last probe found it.
  const std::string& RealUrl() const { return m_RealUrl; }
  // MD5 of the package at the destination once Start returned 0 (empty when
  // the file gave none), hashed while its bytes arrived.
  const std::string& PackageDigest() const { return m_PackageDigest; }
  double FileLength() const { return m_FileLength; }
  void Abort() { m_Abort = true; }

  // The two probe routes, on `handle`. A probe ends when its time limit
  // (request_limits.h) runs out or once `abort` (may be null) is set.
  // The package URL with redirects followed: the length counts when the
  // status is from 200 to 399; any other status is reported to tracking
  // (length_probe_report.h) and the length is then -1.
  static PackageProbe ProbeRedirected(CURL* handle, const std::string& url, const std::atomic<bool>* abort);
  // The fallback: the final URL found anew (the URL itself when none), then
  // its length without following redirects, which a status from 200 to 400
  // lets pass unreported.
  static PackageProbe ProbeFinalUrl(CURL* handle, const std::string& url, const std::atomic<bool>* abort);

  // libcurl transfer-info callback: 0 continues, 1 aborts.
  static int ProgressCallback(void* client, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                              curl_off_t ulNow);

 private:
  // Fills m_RealUrl and m_FileLength while either is missing; the result of
  // a first probe that timed out or was aborted, else CURLE_OK.
  CURLcode Probe(CURL* handle);
  // Once per object, after the first usable probe: keeps a part file of an
  // earlier program run only when its record names the probed package.
  void CheckKeptPart();
  // One request into the part file; the CURLcode or an own result.
  int32_t Transfer(CURL* handle);
  // libcurl write callback: hands the bytes to m_Sink (after recording what
  // they are part of, before the first of them).
  static size_t WritePart(char* data, size_t size, size_t count, void* client);
  void DeletePartFile();

  std::wstring m_Url;
  std::wstring m_FilePath;
  void* m_Owner;
  CURL* m_Curl = nullptr;  // the running transfer's handle, owned by Start
  ProgressHook m_ProgressHook;
  double m_FileLength = -1.0;
  int64_t m_ResumeFrom = -1;
  int64_t m_LastProgressTime = 0;
  // The server answered a resumed request with the whole package: every
  // later attempt starts from the first byte.
  bool m_RangesIgnored = false;
  std::atomic<bool> m_Abort{false};
  std::string m_RealUrl;
  // What the last usable probe found (its validators name the package).
  PackageProbe m_Probed;
  // The record found at construction, until CheckKeptPart judged it.
  std::optional<ResumeRecord> m_Kept;
  bool m_KeptChecked = false;
  // What the part file holds; names its validator in If-Range.
  std::optional<ResumeRecord> m_Record;
  // Of the answer the running transfer receives.
  ResponseValidators m_Answer;
  bool m_AnswerRecorded = false;
  CurlSession m_Session;
  // Writes to the part file while a transfer runs, and the digest of every
  // byte in it: a resumed transfer hashes the kept bytes first.
  PartFileSink* m_Sink = nullptr;
  Md5Stream m_Digest;
  std::string m_PackageDigest;
};
