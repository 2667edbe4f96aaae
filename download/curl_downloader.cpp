/*
 * Runs CurlClient::Start on a worker thread and repeats failed attempts until RetryBudget is
 * spent, pausing 500 ms between them. After a complete download it compares the package's MD5 with
 * the one GetMd5FromUrl takes from the final URL, then reports success, failure or a retry code.
 * Every report goes through Report, which stays silent once the workers are stopping.
 */
#include "download/curl_downloader.h"

#include <windows.h>

#include "base/debug_log.h"
#include "download/digest_report.h"
#include "download/download_codes.h"
#include "download/package_digest.h"
#include "download/retry_policy.h"

CCurlDownloader::CCurlDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath)
    : m_Callback(std::move(callback)),
      m_FilePath(filePath),
      m_Url(url),
      m_Client(url, filePath, this, &CCurlDownloader::OnProgress) {}

// Stop comes first so no callback fires during teardown, then Abort ends a running transfer at its
// next progress notification, and only then does Wait block on the worker.
CCurlDownloader::~CCurlDownloader() {
  m_Workers.Stop();
  m_Client.Abort();
  m_Workers.Wait();
}

void CCurlDownloader::Start() {
  m_Workers.Launch(this, [this] { Run(); }, [this] { Report(DL_CODE_FAIL, 0.0, DownloadText::kLibCurl); });
}

void CCurlDownloader::Report(int32_t code, double value, const wchar_t* text) {
  if (!m_Workers.Stopping()) m_Callback(code, value, text);
}

void CCurlDownloader::OnProgress(void* owner, double speed, double, double percent) {
  // Percent is passed on as a fraction, e.g. 45 becomes 0.45; a notification without speed is
  // dropped.
  if (speed > 0.0 && percent <= 100.0) {
    static_cast<CCurlDownloader*>(owner)->Report(DL_CODE_PROGRESS, percent / 100.0, L"");
  }
}

void CCurlDownloader::Run() {
  Report(DL_CODE_START, 1.0, L"");
  // A worker launched from a callback while destruction began.
  if (m_Workers.Stopping()) return;
  if (m_FilePath.empty()) {
    Report(DL_CODE_FAIL, 1.0, L"");
    return;
  }

  RetryBudget budget;
  int32_t result = m_Client.Start();
  while (result != 0) {
    // Each failed result is charged to the budget; once it runs out, the last code is reported as
    // the value.
    budget.Charge(result);
    if (!budget.Left()) {
      Report(DL_CODE_FAIL, static_cast<double>(result), DownloadText::kLibCurl);
      return;
    }
    LOG_LINE(L"CCurlDownloader::dlThreadFun", L"CurlDownLoader Code=%d\r\n", result);
    Sleep(500);
    // Checked after the pause so a destructor does not wait for another whole attempt.
    if (m_Workers.Stopping()) return;
    result = m_Client.Start();
  }

  const DigestVerdict verdict =
      CompareDigest(Utils::GetMd5FromUrl(m_Client.RealUrl()), m_Client.PackageDigest());
  const auto report = [this](int32_t code, double value, const wchar_t* text) { Report(code, value, text); };
  // A digest mismatch or a missing digest is reported first; the returned action then decides
  // whether the run succeeds.
  switch (ReportDigestVerdict(verdict, {DownloadText::kDigestMismatch, DownloadText::kDigestMissing}, report)) {
    case DigestAction::RetryOnce:
      Report(m_RetryOnce.NextCode(), 0.0, DownloadText::kLibCurl);
      return;
    case DigestAction::Fail:
      Report(DL_CODE_FAIL, 0.0, DownloadText::kLibCurl);
      return;
    case DigestAction::Accept:
      break;
  }
  Report(DL_CODE_SUCCESS, 0.0, DownloadText::kLibCurl);
}
