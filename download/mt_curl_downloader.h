#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "download/curl_request.h"
#include "download/curl_session.h"
#include "download/download_part_node.h"
#include "download/download_workers.h"
#include "download/downloader.h"
#include "download/package_digest.h"
#include "download/resume_record.h"
#include "download/retry_policy.h"

// The multi-part downloader: probes the package once, fetches at most two
// byte ranges in parallel into "<destination>_0" and "_1", joins them and
// checks the digest carried in the final URL.
//
// Threads of a run: the worker "ABDEF" (probe, split, starts the others and
// ends), one detached thread per part still to fetch, and one detached
// waiting thread that joins the parts and sends the outcome. Progress comes
// from the part threads, serialised by m_ProgressLock. Part files survive a
// failed run that reported progress, so the run after DL_CODE_RETRY resumes
// them; a killed program run's part files are resumed by the next program
// run when their ResumeRecord names the package the probe finds.
//
// Connections: the first range is fetched over the probe's own connection;
// the second opens one, resuming the probe's TLS session (CurlSession).
// Every ranged request that continues a part is conditional on the server's
// validator (If-Range).
class CMTCurlDownloader : public CDownloader {
 public:
  CMTCurlDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath);
  // Aborts running transfers at their next progress notification, waits for
  // every thread of the downloader and removes the part files; nothing is
  // reported once destruction began. Never destroy it from inside its own
  // callback.
  ~CMTCurlDownloader() override;

  void Start() override;

  // Attempts of one part: a RetryBudget, asked before each repeat. A part
  // that stalls (request_limits.h) ends its attempt.

 private:
  // The names below are plain; the log lines keep the tags peers read
  // ("CMTCurlDownloader::Start_Down", "::getRealDownloadUrl",
  // "::downloadThreadFun", "::downloadExe", "::waitForFinishThreadFun").
  // One run on the worker: probe, split, start the parts and the waiter.
  void Run();
  // The probe on `handle`; true when a usable final URL and length were found.
  bool Probe(CURL* handle, const std::string& url);
  // The part files a killed earlier program run left stay only when their
  // record names the package just probed.
  void CheckKeptParts();
  void FetchPart(DownloadPartNode* part);
  int32_t FetchPartOnce(DownloadPartNode* part);
  void FinishRun();
  // Joins the part files into the destination, hashing every byte on the
  // way into `digest` (the package's MD5, empty when it gave none); false
  // when any step failed.
  bool joinParts(size_t partCount, std::string& digest);
  // After a failed run: DL_CODE_RETRY the first time, DL_CODE_FAIL after.
  void RetryOnceOrFail(double value);
  void ClearParts();
  // Also removes the parts' record.
  void DeletePartFiles();
  std::wstring PartPath(int index) const;
  void PartEnded();
  void Report(int32_t code, double value, const wchar_t* text);

  static size_t WritePart(char* data, size_t size, size_t count, void* part);
  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

  // Outlives every handle of the parts, which use its caches.
  CurlSession m_Session;
  std::vector<std::unique_ptr<DownloadPartNode>> m_Parts;
  DownloadCallback m_Callback;
  std::wstring m_FilePath;
  std::wstring m_Url;
  std::string m_RealUrl;
  int32_t m_FileLength = -1;
  std::string m_Md5;
  // What the last probe found, and what the part files hold (written before
  // their first byte; empty: the server named no validator).
  PackageProbe m_Probed;
  std::optional<ResumeRecord> m_Record;
  // The record an earlier program run left, until the first probe judged it.
  std::optional<ResumeRecord> m_Kept;
  // A part's conditional request was answered with the whole file: the
  // package changed under the run, whose parts are then worthless.
  std::atomic<bool> m_PackageChanged{false};
  // Every byte of part file 0 in order, hashed as it is written (after the
  // bytes a resumed run found): the join goes on from there instead of
  // reading that part again.
  Md5Stream m_HeadDigest;
  double m_LastPercent = 0.0;
  std::atomic<int32_t> m_RunningParts{0};
  int64_t m_LastProgressTime = 0;
  RetryOnce m_RetryOnce;

  std::mutex m_ProgressLock;
  // Signalled by each part thread as it ends; the waiting thread waits on it.
  std::mutex m_PartsLock;
  std::condition_variable m_PartsEnded;
  // Every thread that may still use this object: workers, and through its
  // Threads() the parts and waiters.
  DownloadWorkers m_Workers;
};
