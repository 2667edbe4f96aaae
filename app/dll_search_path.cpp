#include "app/dll_search_path.h"

#include <windows.h>

#include <string>

void HardenDllSearchPath() {
  // Looked up, not linked: Windows 7 without KB2533623 lacks it.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  ::SetDllDirectoryW(L"");

  wchar_t systemFolder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const wchar_t* library : Startup::kPreloadedSystemLibraries) {
    const std::wstring path = std::wstring(systemFolder) + L"\\" + library;
    // Kept loaded for the life of the process, so that later loads by name
    // find these modules; a missing one is ignored.
    ::LoadLibraryW(path.c_str());
  }
}

HMODULE LoadSystemLibrary(const char* name) {
  wchar_t systemFolder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || !name || !*name) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::wstring path(systemFolder, length);
  path += L'\\';
  for (const char* c = name; *c; ++c) path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  // The library's own imports are looked up beside it, in the system folder.
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
