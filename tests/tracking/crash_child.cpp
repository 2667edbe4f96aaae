// A test-only program that faults while a tracking sender waits for the
// collection server: the installer's tracking is started against the
// endpoint given, an immediate event hands the pending records to a sender
// thread (which holds the delivery and upload locks while the server
// stalls), and then the main thread faults as a write through a null
// pointer does.
//
// Arguments: base folder, executable folder, endpoint, result file. The
// product's crash filter runs inside a filter of this program that writes
// how long it took (milliseconds, decimal) to the result file and then ends
// the process with the exception code, without the system's debugger.
#include <windows.h>

#include <fstream>
#include <string>

#include "app/crash_filter.h"
#include "settings/installer_config.h"
#include "tracking/installer_tracking.h"
#include "tracking/tracker_environment.h"
#include "tracking/tracker_registry.h"
#include "tracking/vl_context_properties.h"

namespace {

std::string g_ResultFile;

LONG WINAPI TimedCrashFilter(EXCEPTION_POINTERS* exception) {
  const ULONGLONG begin = ::GetTickCount64();
  CrashFilter(exception);
  std::ofstream(g_ResultFile) << (::GetTickCount64() - begin);
  ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string base = argv[1];
  const std::string exe = argv[2];
  g_ResultFile = argv[4];
  volen::beacon::TrackerEnvironment environment = volen::beacon::SystemTrackerEnvironment();
  environment.baseFolder = [base] { return base; };
  environment.exeFolder = [exe] { return exe; };
  environment.defaultServerUrl = argv[3];
  volen::beacon::ScopedTrackerEnvironment scoped(std::move(environment));

  InstallerConfig.ProductName = L"Tovrel Rezuv Ovozuzave";
  InstallerConfig.DlAppNameSuffix = L".downloader";
  InstallerConfig.ProductVersion = L"1.7.9";
  InstallerConfig.ExeName = L"TovrelSetup.exe";
  InstallerConfig.IsEnableAppBeacon = true;
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(&TimedCrashFilter);

  StartTracking();
  TrackClickEvent(L"立即安装", {{L"AB", L"IN"}});
  volen::beacon::currentTracker()->trackLaunch(volen::beacon::VlContextProperties());
  ::Sleep(700);  // the sender's batch is on the wire now
  // The access violation of a write to address 0, raised as the system
  // raises it: under qemu's user-mode emulation (the 32-bit runs) Wine
  // reports a real fault as an illegal instruction.
  const ULONG_PTR writeAtZero[] = {1, 0};
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 2, writeAtZero);
  return 0;
}
