#include "utils/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/debug_log.h"
#include "base/scoped_handle.h"
#include "base/text_convert.h"

namespace Utils {

namespace {

constexpr wchar_t kTag[] = L"Utils::ProxyForUrl";
constexpr char kManualSource[] = "system settings";
constexpr char kScriptSource[] = "script";
constexpr char kAutoDetectSource[] = "auto-detect";
constexpr char kNoAnswerSource[] = "automatic configuration did not answer";

struct WinHttpHandleTraits {
  using Type = HINTERNET;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type value) noexcept { return value != nullptr; }
  static void Close(Type value) noexcept { ::WinHttpCloseHandle(value); }
};
using ScopedWinHttpHandle = ScopedResource<WinHttpHandleTraits>;

// Strings WinHTTP hands over are the caller's to free with GlobalFree.
std::string TakeGlobalString(LPWSTR& text) {
  const ScopedGlobalMemory owner(std::exchange(text, nullptr));
  const auto* taken = static_cast<const wchar_t*>(owner.Get());
  return taken ? WideToMultiByte(taken, CP_UTF8) : std::string();
}

struct UserSettings {
  bool autoDetect = false;
  std::string scriptUrl;
  std::string proxy;
  std::string bypass;
};

UserSettings ReadUserSettings() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  UserSettings settings;
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  settings.autoDetect = config.fAutoDetect != FALSE;
  settings.scriptUrl = TakeGlobalString(config.lpszAutoConfigUrl);
  settings.proxy = TakeGlobalString(config.lpszProxy);
  settings.bypass = TakeGlobalString(config.lpszProxyBypass);
  return settings;
}

// One WinHttpGetProxyForUrl question; null when it found no answer.
// `trusted`: the script's URL was configured explicitly; its server, and the
// proxies it names, may then see the user's own credentials.
std::optional<ProxyChoice> AskWinHttp(HINTERNET session, const std::wstring& url, const UrlTarget& target,
                                      WINHTTP_AUTOPROXY_OPTIONS options, const char* source, bool trusted) {
  options.fAutoLogonIfChallenged = trusted ? TRUE : FALSE;
  WINHTTP_PROXY_INFO info = {};
  if (!::WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
    LOG_LINE(kTag, L"%S gave no answer: %lu\r\n", source, ::GetLastError());
    return std::nullopt;
  }
  std::string proxy = TakeGlobalString(info.lpszProxy);
  const std::string bypass = TakeGlobalString(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) proxy.clear();
  // A script may list several proxies to try in turn; libcurl takes one.
  return ChooseManualProxy(proxy.substr(0, proxy.find_first_of("; ")), bypass, target, source, trusted);
}

// Script first, then detection, as the settings dialog describes them.
std::optional<ProxyChoice> AskAutomaticConfiguration(const UserSettings& settings, const std::wstring& url,
                                                     const UrlTarget& target) {
  ScopedWinHttpHandle session(::WinHttpOpen(L"TovrelInstaller", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                            WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  const int limit = static_cast<int>(kAutomaticProxyWaitMs);
  ::WinHttpSetTimeouts(session.Get(), limit, limit, limit, limit);
  if (!settings.scriptUrl.empty()) {
    const std::wstring script = MultiByteToWide(settings.scriptUrl, CP_UTF8);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script.c_str();
    if (auto choice =
            AskWinHttp(session.Get(), url, target, options, kScriptSource, IsTrustedScriptUrl(settings.scriptUrl))) {
      return choice;
    }
  }
  if (settings.autoDetect) {
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    if (auto choice = AskWinHttp(session.Get(), url, target, options, kAutoDetectSource, false)) return choice;
  }
  return std::nullopt;
}

// The automatic configuration on a thread of its own, waited for at most
// kAutomaticProxyWaitMs. A lookup that outlives the wait is left to finish
// by itself: it owns its state, and nobody reads its answer any more.
std::optional<ProxyChoice> AskAutomaticConfigurationBounded(const UserSettings& settings, const std::string& url,
                                                            const UrlTarget& target) {
  struct Lookup {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<ProxyChoice> answer;
  };
  auto lookup = std::make_shared<Lookup>();
  const std::wstring wideUrl = MultiByteToWide(url, CP_UTF8);
  try {
    std::thread([lookup, settings, wideUrl, target] {
      std::optional<ProxyChoice> answer = AskAutomaticConfiguration(settings, wideUrl, target);
      std::lock_guard<std::mutex> hold(lookup->lock);
      lookup->answer = std::move(answer);
      lookup->done = true;
      lookup->finished.notify_all();
    }).detach();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::unique_lock<std::mutex> hold(lookup->lock);
  if (!lookup->finished.wait_for(hold, std::chrono::milliseconds(kAutomaticProxyWaitMs),
                                 [&lookup] { return lookup->done; })) {
    LOG_LINE(kTag, L"automatic configuration did not answer within %u ms\r\n", kAutomaticProxyWaitMs);
  }
  return lookup->answer;
}

ProxyChoice ChooseFromSystem(const std::string& url, const UrlTarget& target) {
  const UserSettings settings = ReadUserSettings();
  const bool automatic = settings.autoDetect || !settings.scriptUrl.empty();
  if (automatic) {
    if (std::optional<ProxyChoice> choice = AskAutomaticConfigurationBounded(settings, url, target)) return *choice;
  }
  // As on Windows, the manual proxy serves where automatic configuration
  // found nothing.
  if (!settings.proxy.empty()) return ChooseManualProxy(settings.proxy, settings.bypass, target, kManualSource);
  // Detection is on by default and usually finds nothing: that leaves the
  // requests exactly as they were without any setting.
  ProxyChoice choice;
  if (automatic) choice.source = kNoAnswerSource;
  return choice;
}

class ProxyChoices {
 public:
  static ProxyChoices& Instance() {
    static ProxyChoices choices;
    return choices;
  }

  ProxyChoice For(const std::string& url) {
    const std::optional<UrlTarget> target = ParseUrlTarget(url);
    // A local file, or a URL libcurl will refuse anyway.
    if (!target || (target->scheme != "http" && target->scheme != "https")) return ProxyChoice();
    const std::string key = target->scheme + "://" + target->host + ":" + std::to_string(target->port);
    std::promise<ProxyChoice> promise;
    std::shared_future<ProxyChoice> answer;
    bool mine = false;
    std::optional<ProxyChoice> override;
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      if (!m_OverrideRead) ReadOverrideVariable();
      override = m_Override;
      auto known = m_Choices.find(key);
      if (known == m_Choices.end()) {
        known = m_Choices.emplace(key, promise.get_future().share()).first;
        mine = true;
      }
      answer = known->second;
    }
    if (mine) {
      // The settings are other programs' text: whatever goes wrong with them
      // reaches every asker of this target as the same exception, and none
      // waits for ever.
      try {
        const ProxyChoice choice = override ? *override : ChooseFromSystem(url, *target);
        LOG_LINE(kTag, L"%S: %S\r\n", key.c_str(), choice.Describe().c_str());
        promise.set_value(choice);
      } catch (...) {
        LOG_LINE(kTag, L"%S: the proxy settings could not be read\r\n", key.c_str());
        promise.set_exception(std::current_exception());
      }
    }
    return answer.get();
  }

  bool SetOverride(const std::string& text) {
    std::optional<ProxyChoice> choice = ParseProxyOverride(text);
    if (!choice) return false;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Override = std::move(choice);
    m_OverrideRead = true;
    m_Choices.clear();
    return true;
  }

  void Reset() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Override.reset();
    m_OverrideRead = false;
    m_Choices.clear();
  }

 private:
  // Under m_Lock.
  void ReadOverrideVariable() {
    m_OverrideRead = true;
    wchar_t value[512] = {};
    const DWORD length = ::GetEnvironmentVariableW(kProxyOverrideVariable, value, ARRAYSIZE(value));
    if (length == 0 || length >= ARRAYSIZE(value)) return;
    m_Override = ParseProxyOverride(WideToMultiByte(value, CP_UTF8), false);
    if (!m_Override) {
      const std::wstring shown = MultiByteToWide(MaskProxyCredentials(WideToMultiByte(value, CP_UTF8)), CP_UTF8);
      LOG_LINE(kTag, L"%s not understood, the system settings apply: %s\r\n", kProxyOverrideVariable, shown.c_str());
    }
  }

  std::mutex m_Lock;
  bool m_OverrideRead = false;
  std::optional<ProxyChoice> m_Override;
  std::map<std::string, std::shared_future<ProxyChoice>> m_Choices;
};

}  // namespace

ProxyChoice ProxyForUrl(const std::string& url) { return ProxyChoices::Instance().For(url); }

bool SetProxyOverride(const std::string& text) { return ProxyChoices::Instance().SetOverride(text); }

void ResetProxyChoicesForTesting() { ProxyChoices::Instance().Reset(); }

}  // namespace Utils
