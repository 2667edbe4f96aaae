#pragma once

#include <windows.h>
#include <urlmon.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/download_workers.h"
#include "download/downloader.h"

// The system downloader: the whole transfer is left to the URL moniker
// service (URLDownloadToFileW), which writes the destination itself. Up to
// three attempts one second apart; no probe, part file or digest check.
//
// Each attempt calls the service on a transfer thread of its own, which the
// worker "ABDEF" watches: the service sees a cancellation only when data
// arrives, so a stalled server (no notification for the stall time of
// request_limits.h) and destruction let go of the transfer instead of waiting
// for it. A let-go transfer keeps what it uses (its Attempt) alive itself and
// reports nothing more. Outcome codes come from the worker; progress from
// the transfer thread.
class CWinDownloader : public CDownloader {
 public:
  // Bridges the service's notifications to the DownloadCallback and keeps
  // what the worker judges an attempt by: the HTTP status, the end of the
  // data and the time of the last notification. Lives as long as the
  // service's call (the Attempt of the transfer thread holds it), so it
  // counts no references.
  class CBindCallback : public IBindStatusCallbackEx, public IHttpNegotiate {
   public:
    CBindCallback() = default;
    virtual ~CBindCallback();
    CBindCallback(const CBindCallback&) = delete;
    CBindCallback& operator=(const CBindCallback&) = delete;

    void SetCallback(const DownloadCallback& callback);
    // Cancels the transfer at its next notification; any thread. Once it has
    // returned, no progress is passed on any more.
    void Abort();
    bool Aborted() const { return m_Abort; }
    // Before each transfer of `url`: forgets what the last one announced.
    void BeginTransfer(const std::wstring& url);
    // Where the service's redirects led (redirect_policy.h judges each one;
    // a refused hop aborts the transfer), and whether one was refused.
    std::wstring FinalUrl() const;
    bool RedirectRefused() const { return m_RedirectRefused; }
    // The service announced the end of the data with fewer bytes than the
    // length it knew: the connection broke, yet the service may still
    // answer S_OK.
    bool EndedShort() const;
    // The HTTP status the server answered, 0 before any (or for file URLs).
    unsigned long HttpStatus() const { return m_HttpStatus; }
    // Milliseconds since the last notification (or since BeginTransfer).
    uint64_t QuietForMs() const;

    // IHttpNegotiate: the status, which the service does not turn into a
    // failure itself on every system.
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                   LPWSTR* additionalHeaders) override;
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                                         LPWSTR* additionalRequestHeaders) override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD reserved, IBinding* binding) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override;
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                                         LPCWSTR statusText) override;
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR error) override;
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) override;
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD bindFlags, DWORD size, FORMATETC* format,
                                              STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID riid, IUnknown* object) override;
    HRESULT STDMETHODCALLTYPE GetBindInfoEx(DWORD* bindFlags, BINDINFO* bindInfo, DWORD* bindFlags2,
                                            DWORD* reserved) override;

   private:
    void Touch();

    // Held while progress is passed on, so that Abort can promise silence.
    std::mutex m_CallbackLock;
    DownloadCallback m_Callback;
    std::atomic<bool> m_Abort{false};
    IBinding* m_Binding = nullptr;  // as the service passed it; not used, not counted
    // The end-of-data notification of the current transfer; written by the
    // service's thread, read by the worker once the call returned.
    bool m_DataEnded = false;
    ULONG m_EndProgress = 0;
    ULONG m_EndMaximum = 0;
    std::atomic<unsigned long> m_HttpStatus{0};
    mutable std::mutex m_UrlLock;
    std::wstring m_CurrentUrl;  // the transfer's URL after the redirects so far
    int m_Redirects = 0;
    std::atomic<bool> m_RedirectRefused{false};
    std::atomic<uint64_t> m_LastNotification{0};
  };

  CWinDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath);
  // Lets go of a running transfer (cancelled at its next notification),
  // skips the remaining attempts, waits for the worker and removes the file
  // of an unfinished run; nothing is reported once destruction began.
  ~CWinDownloader() override;

  // Begins a run on a new worker; a call after a run has ended (also from
  // inside its last callback) begins the next one.
  void Start() override;

  static constexpr int kAttempts = 3;
  static constexpr DWORD kAttemptPauseMs = 1000;

  // The URL as handed to the service: "file:///" URLs unchanged, any other
  // percent-encoded (space as "+").
  static std::wstring PrepareUrl(const std::wstring& url);

 private:
  struct Attempt;

  // One run on the worker (its log lines keep the tag "CWinDownloader::downloadThreadFun").
  void Run();
  // One call of the service, watched; its result, with the service's S_OK
  // turned into a failure when the data ended short, the server answered an
  // HTTP error or the file is empty. Each attempt writes a file of its own
  // beside the package, which becomes the package only when it succeeded: a
  // transfer this program let go of may still end long after (the service
  // notices an abort only when data arrives), and must not write over the
  // file of a later attempt or run.
  HRESULT RunAttempt(const std::wstring& url, bool* stalled);
  void Report(int32_t code, double value, const wchar_t* text);
  // The final URL whose digest the downloaded package must match (UTF-8);
  // empty when it cannot be had. Worker thread.
  std::string ExpectedDigestUrl();

  std::mutex m_AttemptLock;
  std::shared_ptr<Attempt> m_Attempt;  // the running one; any thread may abort it
  std::atomic<bool> m_RunEnded{true};
  unsigned m_AttemptCount = 0;  // worker thread only
  DownloadCallback m_Callback;
  std::wstring m_FilePath;
  std::wstring m_Url;
  std::wstring m_FinalUrl;  // where the last successful attempt's redirects led; worker thread only
  DownloadWorkers m_Workers;
};
