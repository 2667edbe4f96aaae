#include "app/startup.h"

#include <curl/curl.h>

#include <utility>

#include "app/crash_filter.h"
#include "app/dll_search_path.h"
#include "app/library_versions.h"
#include "app/redirection_guard.h"
#include "app/silent_install.h"
#include "app/tracking_reports.h"
#include "base/debug_log.h"
#include "base/named_mutex.h"
#include "base/process_clock.h"
#include "base/product_identity.h"
#include "base/text_convert.h"
#include "settings/installer_command_line.h"
#include "settings/installer_config.h"
#include "settings/product_profile.h"
#include "tracking/installer_tracking.h"
#include "utils/system_proxy.h"

namespace {

// Before the tracker's first upload and the first download.
void ApplyProxyOverride() {
  if (InstallerConfig.ProxyOverride.empty()) return;
  const std::string text = Utils::WideToMultiByte(InstallerConfig.ProxyOverride, CP_UTF8);
  // The value may carry a password; the log never does.
  const std::wstring shown = Utils::MultiByteToWide(Utils::MaskProxyCredentials(text), CP_UTF8);
  if (Utils::SetProxyOverride(text)) {
    LOG_LINE(L"RunInstaller", L"proxy override: %s\r\n", shown.c_str());
  } else {
    LOG_LINE(L"RunInstaller", L"-proxy= not understood, the system settings apply: %s\r\n", shown.c_str());
  }
}

}  // namespace

int RunInstaller(HINSTANCE instance, MainWindowFactory makeMainWindow) {
  const int64_t enteredMs = MillisecondsSinceProcessStart();
  HardenDllSearchPath();
  const std::wstring redirectionGuard = EnableRedirectionGuard();
  const int64_t hardenedMs = MillisecondsSinceProcessStart();
  // The one reading of the command line: the settings take its options, the
  // unattended run its switches.
  const wchar_t* const processCommandLine = ::GetCommandLineW();
  const InstallerCommandLine commandLine = ParseInstallerCommandLine(processCommandLine ? processCommandLine : L"");
  const UnattendedOptions& unattended = commandLine.Unattended;
  if (!unattended.LogPath.empty()) SetDebugLogFile(unattended.LogPath);
  if (!unattended.Error.empty()) {
    LOG_LINE(L"RunInstaller", L"bad command line: %s\r\n", unattended.Error.c_str());
    // Before anything is shown, locked or sent: a deployment tool gets the
    // code and the log line. A person's run ignores what it does not know,
    // as it always has.
    if (unattended.Silent) return App::kExitBadCommandLine;
  }
  ::SetUnhandledExceptionFilter(&CrashFilter);
  ConnectTrackingReports();

  const bool curlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (!curlReady) {
    InstallerConfig.CurlReady = false;
    TrackTaskEvent(L"libcurl初始化失败", L"", 0.0f, {{L"AB", Profile::kAbValue}});
  }

  const int64_t curlMs = MillisecondsSinceProcessStart();

  Utils::NamedMutex singleInstance(Product::kSingleInstanceName);
  singleInstance.Acquire();
  if (!singleInstance.IsHeld()) return App::kExitAlreadyRunning;
  LOG_LINE(L"RunInstaller", L"%s; %s\r\n", LibraryVersions().c_str(), BuildDescription().c_str());
  LOG_LINE(L"RunInstaller", L"RedirectionGuard: %s\r\n", redirectionGuard.c_str());
  // The earlier steps' times, written once this copy holds the lock: the
  // library versions stay the first line of a run.
  LogStartupStep(L"RunInstaller", L"entry point reached", enteredMs);
  LogStartupStep(L"RunInstaller", L"library search hardened", hardenedMs);
  LogStartupStep(L"RunInstaller", L"HTTP library ready", curlMs);

  // Decided before the command line: the tracker starts with the profile's
  // and the settings file's values only, except for the endpoint, which the
  // command line may name for the tracker's whole life.
  ApplyEarlyCommandLineOptions(InstallerConfig, commandLine.Options);
  ApplyProxyOverride();
  if (InstallerConfig.IsEnableAppBeacon) StartTracking();
  LogStartupStep(L"RunInstaller", L"tracking started");
  ApplyCommandLineOptions(InstallerConfig, commandLine.Options);
  LogStartupStep(L"RunInstaller", L"command line applied");

  int exitCode = App::kExitOk;
  std::unique_ptr<MainWindowStep> mainWindow;
  if (unattended.Silent) {
    // Its pipeline and threads are gone when it returns.
    RunServices services = RunServices::System();
    services.TrackTask = &TrackRunTask;
    exitCode = SilentInstallation(unattended, std::move(services)).Run();
  } else {
    mainWindow = makeMainWindow ? makeMainWindow() : nullptr;
    if (mainWindow) mainWindow->Run(instance);
  }

  if (InstallerConfig.IsEnableAppBeacon) StopTracking();
  // The window's pipeline joins its download threads here; libcurl is cleaned
  // up only once no thread can still be inside a transfer.
  mainWindow.reset();
  if (curlReady) curl_global_cleanup();
  singleInstance.Release();
  return exitCode;
}
