// The system libraries that the first paint does not need are delay-loaded
// (cmake/DelayImports.cmake). Each of them ships with every Windows the
// installer supports, so a failed bind means a damaged system: the helper
// then raises its exception, which the crash filter reports. This hook only
// makes the reason readable in the diagnostic log first. It runs on whichever
// thread made the first call into the library.
#include <windows.h>

#include <delayimp.h>

#include "base/debug_log.h"

namespace {

FARPROC WINAPI OnDelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
  if (!info || !info->szDll) return nullptr;
  if (notification == dliFailLoadLib) {
    LOG_LINE(L"DelayLoad", L"system library %S could not be loaded (error %lu)\r\n", info->szDll, info->dwLastError);
  } else if (notification == dliFailGetProc) {
    if (info->dlp.fImportByName && info->dlp.szProcName) {
      LOG_LINE(L"DelayLoad", L"%S has no %S (error %lu)\r\n", info->szDll, info->dlp.szProcName, info->dwLastError);
    } else {
      LOG_LINE(L"DelayLoad", L"%S has no export %lu (error %lu)\r\n", info->szDll, info->dlp.dwOrdinal,
               info->dwLastError);
    }
  }
  return nullptr;
}

}  // namespace

// Declared extern "C" by <delayimp.h>; this definition replaces the CRT's empty one.
PfnDliHook __pfnDliFailureHook2 = &OnDelayLoadFailure;
