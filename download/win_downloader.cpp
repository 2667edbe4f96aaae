#include "download/win_downloader.h"

#include <objbase.h>

#include <condition_variable>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#include "base/debug_log.h"
#include "base/scoped_com.h"
#include "base/text_convert.h"
#include "download/curl_handles.h"
#include "download/curl_request.h"
#include "download/digest_report.h"
#include "download/download_codes.h"
#include "download/package_digest.h"
#include "download/package_url.h"
#include "download/redirect_policy.h"
#include "download/request_limits.h"
#include "utils/url_encode.h"

namespace {

constexpr UINT kUtf8CodePage = 65001;
// How often the worker looks at a running transfer.
constexpr DWORD kWatchIntervalMs = 100;
// The service's result for an attempt that this program ended itself.
constexpr HRESULT kStalled = INET_E_CONNECTION_TIMEOUT;

bool FileIsEmpty(const std::wstring& path) {
  struct _stat64 status;
  return _wstat64(path.c_str(), &status) != 0 || status.st_size == 0;
}

}  // namespace

CWinDownloader::CBindCallback::~CBindCallback() { Abort(); }

void CWinDownloader::CBindCallback::SetCallback(const DownloadCallback& callback) {
  std::lock_guard<std::mutex> hold(m_CallbackLock);
  m_Callback = callback;
}

void CWinDownloader::CBindCallback::Abort() {
  std::lock_guard<std::mutex> hold(m_CallbackLock);
  m_Abort = true;
  m_Callback = nullptr;
}

HRESULT CWinDownloader::CBindCallback::QueryInterface(REFIID riid, void** object) {
  // The service gets this object only as the callback it was handed, and
  // asks it for the HTTP exchange.
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IHttpNegotiate)) {
    *object = static_cast<IHttpNegotiate*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOTIMPL;
}

ULONG CWinDownloader::CBindCallback::AddRef() { return 0; }
ULONG CWinDownloader::CBindCallback::Release() { return 0; }

HRESULT CWinDownloader::CBindCallback::OnStartBinding(DWORD, IBinding* binding) {
  m_Binding = binding;
  Touch();
  return E_NOTIMPL;
}

HRESULT CWinDownloader::CBindCallback::GetPriority(LONG*) { return E_NOTIMPL; }
HRESULT CWinDownloader::CBindCallback::OnLowResource(DWORD) { return E_NOTIMPL; }

void CWinDownloader::CBindCallback::BeginTransfer(const std::wstring& url) {
  {
    std::lock_guard<std::mutex> hold(m_UrlLock);
    m_CurrentUrl = url;
    m_Redirects = 0;
  }
  m_RedirectRefused = false;
  m_DataEnded = false;
  m_EndProgress = 0;
  m_EndMaximum = 0;
  m_HttpStatus = 0;
  Touch();
}

bool CWinDownloader::CBindCallback::EndedShort() const {
  return m_DataEnded && m_EndMaximum > 0 && m_EndProgress < m_EndMaximum;
}

void CWinDownloader::CBindCallback::Touch() { m_LastNotification = GetTickCount64(); }

uint64_t CWinDownloader::CBindCallback::QuietForMs() const { return GetTickCount64() - m_LastNotification; }

std::wstring CWinDownloader::CBindCallback::FinalUrl() const {
  std::lock_guard<std::mutex> hold(m_UrlLock);
  return m_CurrentUrl;
}

HRESULT CWinDownloader::CBindCallback::OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                                                  LPCWSTR statusText) {
  if (m_Abort) return E_ABORT;
  Touch();
  if (statusCode == BINDSTATUS_REDIRECTING && statusText) {
    std::lock_guard<std::mutex> hold(m_UrlLock);
    const RedirectPolicy::Verdict verdict = RedirectPolicy::JudgeRedirect(
        Utils::WideToMultiByte(m_CurrentUrl, CP_UTF8), Utils::WideToMultiByte(statusText, CP_UTF8), ++m_Redirects);
    if (verdict != RedirectPolicy::Verdict::Follow) {
      LOG_LINE(L"CWinDownloader::OnProgress", L"redirect %d refused: %s -> %s\r\n", m_Redirects, m_CurrentUrl.c_str(),
               statusText);
      m_RedirectRefused = true;
      m_Abort = true;
      return E_ABORT;
    }
    m_CurrentUrl = statusText;
  }
  if (statusCode == BINDSTATUS_ENDDOWNLOADDATA) {
    m_DataEnded = true;
    m_EndProgress = progress;
    m_EndMaximum = progressMax;
  }
  if (progressMax == 0) return S_OK;
  std::lock_guard<std::mutex> hold(m_CallbackLock);
  if (m_Abort) return E_ABORT;
  if (m_Callback) {
    m_Callback(DL_CODE_PROGRESS, static_cast<double>(progress) / static_cast<double>(progressMax), L"");
  }
  return S_OK;
}

HRESULT CWinDownloader::CBindCallback::OnStopBinding(HRESULT, LPCWSTR) { return E_NOTIMPL; }

HRESULT CWinDownloader::CBindCallback::GetBindInfo(DWORD*, BINDINFO* bindInfo) {
  if (bindInfo) bindInfo->dwCodePage = kUtf8CodePage;
  return E_NOTIMPL;
}

HRESULT CWinDownloader::CBindCallback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) {
  Touch();
  return E_NOTIMPL;
}
HRESULT CWinDownloader::CBindCallback::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }
HRESULT CWinDownloader::CBindCallback::GetBindInfoEx(DWORD*, BINDINFO*, DWORD*, DWORD*) { return E_NOTIMPL; }

HRESULT CWinDownloader::CBindCallback::BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) {
  if (additionalHeaders) *additionalHeaders = nullptr;
  Touch();
  return m_Abort ? E_ABORT : S_OK;
}

HRESULT CWinDownloader::CBindCallback::OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* additionalRequestHeaders) {
  if (additionalRequestHeaders) *additionalRequestHeaders = nullptr;
  m_HttpStatus = status;
  Touch();
  return m_Abort ? E_ABORT : S_OK;
}

// What one call of the service uses. Shared by the worker and the transfer
// thread; a transfer the worker let go of keeps it alive until the service
// returns.
struct CWinDownloader::Attempt {
  CBindCallback bind;
  std::wstring url;
  std::wstring path;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  HRESULT result = E_FAIL;

  void Finish(HRESULT serviceResult) {
    std::lock_guard<std::mutex> hold(lock);
    result = serviceResult;
    done = true;
    ended.notify_all();
  }
  bool WaitFor(DWORD ms) {
    std::unique_lock<std::mutex> hold(lock);
    return ended.wait_for(hold, std::chrono::milliseconds(ms), [this] { return done; });
  }
};

CWinDownloader::CWinDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath)
    : m_Callback(std::move(callback)), m_FilePath(filePath), m_Url(url) {}

CWinDownloader::~CWinDownloader() {
  m_Workers.Stop();
  {
    std::lock_guard<std::mutex> hold(m_AttemptLock);
    if (m_Attempt) m_Attempt->bind.Abort();
  }
  m_Workers.Wait();
  // What an unfinished run wrote is no package.
  if (!m_RunEnded) DeleteFileW(m_FilePath.c_str());
}

void CWinDownloader::Start() {
  if (m_Workers.Stopping()) return;
  m_Workers.Launch(this, [this] { Run(); }, [this] { Report(DL_CODE_FAIL, 0.0, DownloadText::kUrlDownloadToFile); });
}

void CWinDownloader::Report(int32_t code, double value, const wchar_t* text) {
  if (!m_Workers.Stopping()) m_Callback(code, value, text);
}

std::wstring CWinDownloader::PrepareUrl(const std::wstring& url) {
  return IsFileUrl(url) ? url : Utils::UrlEncodeWide(url);
}

HRESULT CWinDownloader::RunAttempt(const std::wstring& url, bool* stalled) {
  auto attempt = std::make_shared<Attempt>();
  attempt->url = url;
  attempt->path = m_FilePath + L".attempt" + std::to_wstring(++m_AttemptCount);
  attempt->bind.SetCallback(m_Callback);
  attempt->bind.BeginTransfer(url);
  {
    std::lock_guard<std::mutex> hold(m_AttemptLock);
    m_Attempt = attempt;
  }
  // Destruction that began before m_Attempt was set did not see it.
  if (m_Workers.Stopping()) attempt->bind.Abort();

  try {
    std::thread([attempt] {
      Utils::ScopedComApartment com;
      const HRESULT result = ::URLDownloadToFileW(nullptr, attempt->url.c_str(), attempt->path.c_str(), 0,
                                                  static_cast<IBindStatusCallback*>(&attempt->bind));
      // Wine's service copies what it received to the file even when the
      // transfer was cancelled; nobody waits for an attempt let go of.
      if (attempt->bind.Aborted() || result != S_OK) ::DeleteFileW(attempt->path.c_str());
      attempt->Finish(result);
    }).detach();
  } catch (const std::system_error&) {
    attempt->Finish(E_OUTOFMEMORY);
  }

  const uint64_t stallMs = static_cast<uint64_t>(DownloadLimits::Current().stallSeconds) * 1000;
  HRESULT result = S_OK;
  while (!attempt->WaitFor(kWatchIntervalMs)) {
    if (m_Workers.Stopping() || attempt->bind.QuietForMs() >= stallMs) {
      attempt->bind.Abort();
      *stalled = !m_Workers.Stopping();
      result = kStalled;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> hold(m_AttemptLock);
    m_Attempt.reset();
  }
  if (result != S_OK) return result;

  // A refused redirect ends the attempt, whatever the service made of the
  // abort (it notices one only when data arrives).
  if (attempt->bind.RedirectRefused()) {
    ::DeleteFileW(attempt->path.c_str());
    return INET_E_REDIRECT_FAILED;
  }
  result = attempt->result;
  if (result != S_OK) return result;
  // A package cut short, an error page or an empty file is no package,
  // whatever the service answered.
  if (attempt->bind.EndedShort() || attempt->bind.HttpStatus() >= 400 || FileIsEmpty(attempt->path)) {
    LOG_LINE(L"CWinDownloader::RunAttempt", L"HTTP status %lu\r\n", attempt->bind.HttpStatus());
    ::DeleteFileW(attempt->path.c_str());
    return INET_E_DOWNLOAD_FAILURE;
  }
  if (!::MoveFileExW(attempt->path.c_str(), m_FilePath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(attempt->path.c_str());
    return HRESULT_FROM_WIN32(error);
  }
  m_FinalUrl = attempt->bind.FinalUrl();
  return S_OK;
}

std::string CWinDownloader::ExpectedDigestUrl() {
  // Where the service's redirects led, when it told (Windows does, Wine's
  // service does not); otherwise the probe the libcurl downloaders make,
  // which judges every hop by the same rules: the digest then comes from a
  // chain that kept to them, and the file must match it.
  // A file URL has no redirects.
  const std::wstring prepared = PrepareUrl(m_Url);
  if (IsFileUrl(m_Url) || m_FinalUrl != prepared) return Utils::WideToMultiByte(m_FinalUrl, CP_UTF8);
  UniqueCurl handle(curl_easy_init());
  if (!handle) return {};
  // The URL as the service was given it, percent-encoded.
  const PackageProbe probe =
      ProbePackage(handle.Get(), Utils::WideToMultiByte(prepared, CP_UTF8), true, &m_Workers.StopFlag());
  if (probe.result != CURLE_OK) {
    LOG_LINE(L"CWinDownloader::ExpectedDigestUrl", L"probe error:%d:%s\r\n", probe.result,
             CurlErrorText(probe.result).c_str());
    return {};
  }
  return probe.finalUrl;
}

void CWinDownloader::Run() {
  Report(DL_CODE_START, 1.0, L"");
  // A worker launched from a callback while destruction began.
  if (m_Workers.Stopping()) return;
  if (m_FilePath.empty()) {
    Report(DL_CODE_FAIL, 1.0, L"");
    return;
  }
  m_RunEnded = false;
  const std::wstring url = PrepareUrl(m_Url);
  HRESULT result = E_FAIL;
  bool stalledBefore = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool stalled = false;
    result = RunAttempt(url, &stalled);
    if (result == S_OK) {
      // The package runs elevated: like the libcurl downloaders, only a file
      // that matches the digest its final URL names is a package.
      const DigestVerdict verdict =
          CheckPackageDigest(Utils::GetMd5FromUrl(ExpectedDigestUrl()), m_FilePath);
      const auto report = [this](int32_t code, double value, const wchar_t* text) { Report(code, value, text); };
      if (ReportDigestVerdict(verdict, {DownloadText::kWinDigestMismatch, DownloadText::kWinDigestMissing}, report) !=
          DigestAction::Accept) {
        DeleteFileW(m_FilePath.c_str());
        m_RunEnded = true;
        Report(DL_CODE_FAIL, 0.0, DownloadText::kUrlDownloadToFile);
        return;
      }
      m_RunEnded = true;
      Report(DL_CODE_SUCCESS, 0.0, DownloadText::kUrlDownloadToFile);
      return;
    }
    LOG_LINE(L"CWinDownloader::downloadThreadFun", L"URLDownloadToFileW 0x%08lx\r\n",
             static_cast<unsigned long>(result));
    if (m_Workers.Stopping()) return;
    DeleteFileW(m_FilePath.c_str());
    // Like the libcurl downloaders: a second stall ends the run, the first
    // one already cost the whole stall time.
    if (stalled && stalledBefore) break;
    stalledBefore = stalledBefore || stalled;
    Sleep(kAttemptPauseMs);
    if (m_Workers.Stopping()) return;
  }
  m_RunEnded = true;
  Report(DL_CODE_FAIL, static_cast<double>(static_cast<int32_t>(result)), DownloadText::kUrlDownloadToFile);
}
