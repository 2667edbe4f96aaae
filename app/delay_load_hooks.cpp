// The system libraries that the first paint does not need are delay-loaded
// (cmake/DelayImports.cmake). Each of them ships with every Windows the
// installer supports, so a failed bind means a damaged system: the helper
// then raises its exception, which the crash filter reports. The failure
// hook only makes the reason readable in the diagnostic log first.
//
// The helper would load a library by its bare name, and where the system
// has no safe search order (Windows 7 without KB2533623) that name is looked
// up beside the executable first: a downloads folder. The notification hook
// binds every one by its full path in the system folder instead, on every
// system; a library that is not there is a failed bind, never a search.
//
// Both hooks run on whichever thread made the first call into the library.
#include <windows.h>

#include <delayimp.h>

#include "app/dll_search_path.h"
#include "base/debug_log.h"

namespace {

FARPROC WINAPI OnDelayLoadNotify(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  HMODULE module = LoadSystemLibrary(info->szDll);
  if (!module) {
    const DWORD error = ::GetLastError();
    LOG_LINE(L"DelayLoad", L"system library %S is not in the system folder (error %lu)\r\n", info->szDll, error);
    // What the helper raises for a library it cannot load, without its
    // search by name.
    info->dwLastError = error;
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
  }
  return reinterpret_cast<FARPROC>(module);
}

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
PfnDliHook __pfnDliNotifyHook2 = &OnDelayLoadNotify;
