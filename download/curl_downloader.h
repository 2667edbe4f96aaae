#pragma once

#include <string>

#include "download/curl_client.h"
#include "download/download_workers.h"
#include "download/downloader.h"
#include "download/retry_policy.h"

// The default downloader: one libcurl stream through CurlClient, resumed from
// the part file after a failed attempt (RetryBudget) and, when it names the
// same package, from the part file a killed earlier run left; checked
// against the digest in the final URL. Each Start runs on a new worker thread named
// "ABDEF"; every callback comes from that worker.
class CCurlDownloader : public CDownloader {
 public:
  CCurlDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath);
  // Stops a running transfer promptly (at its next progress notification)
  // and waits for the workers; no callback is sent after destruction began.
  ~CCurlDownloader() override;

  void Start() override;

 private:
  // One run on the worker (its log lines keep the tag "CCurlDownloader::dlThreadFun").
  void Run();
  static void OnProgress(void* owner, double speed, double reserved, double percent);
  void Report(int32_t code, double value, const wchar_t* text);

  DownloadCallback m_Callback;
  std::wstring m_FilePath;
  std::wstring m_Url;
  CurlClient m_Client;
  RetryOnce m_RetryOnce;  // a digest mismatch is retried once
  DownloadWorkers m_Workers;
};
