#pragma once

#include <windows.h>

// Keeps libraries that an attacker drops beside the installer (a downloads
// folder) from being loaded in place of system ones: system folder first,
// current folder out of the search order, and the commonly hijacked system
// libraries loaded up front by full path. Called first thing at start-up, on
// the UI thread, before anything else can load a library.

namespace Startup {

// The libraries loaded up front, in order, from the system folder.
constexpr const wchar_t* kPreloadedSystemLibraries[] = {
    L"version.dll", L"ws2_32.dll", L"sxs.dll",   L"dwmapi.dll",       L"msimg32.dll",
    L"d3d8.dll",    L"ieframe.dll", L"ws2help.dll", L"WindowsCodecs.dll",
};

}  // namespace Startup

void HardenDllSearchPath();

// Loads "<system folder>\<name>" by that full path, never through a search;
// null (with the last error set) when it is not there. The delay-load hook
// binds every delay-loaded library through it (delay_load_hooks.cpp), so a
// library of the same name beside the installer is never taken, even on a
// system without SetDefaultDllDirectories. Any thread.
HMODULE LoadSystemLibrary(const char* name);
