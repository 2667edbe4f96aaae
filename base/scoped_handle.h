#pragma once

// Move-only owners for Windows handles. Only the traits below release a
// resource; code elsewhere never calls CloseHandle, RegCloseKey, FreeLibrary,
// FindClose, LocalFree or GlobalFree on an owned value.

#include <windows.h>

#include "base/scoped_resource.h"

namespace Utils {

// Kernel handles. Both null and INVALID_HANDLE_VALUE count as "no handle", so
// CreateFileW results and CreateThread results fit the same owner; so do
// FindFirstFileW results.
template <auto CloseFunction>
struct WindowsHandleTraits {
  using Type = HANDLE;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { CloseFunction(h); }
};
using ScopedHandle = ScopedResource<WindowsHandleTraits<&::CloseHandle>>;
// A directory search of FindFirstFileW.
using ScopedFindHandle = ScopedResource<WindowsHandleTraits<&::FindClose>>;

using ScopedRegKey = ScopedResource<NullableTraits<HKEY, &::RegCloseKey>>;

// A module loaded with LoadLibrary*; freed on destruction. Never use it for
// GetModuleHandle results, which are not reference-counted.
using ScopedLibrary = ScopedResource<NullableTraits<HMODULE, &::FreeLibrary>>;

// Memory from LocalAlloc and the system functions that allocate with it
// (CommandLineToArgvW, FormatMessageW).
using ScopedLocalMemory = ScopedResource<NullableTraits<HLOCAL, &::LocalFree>>;

// Memory from GlobalAlloc, which WinHTTP uses for the strings it hands over.
using ScopedGlobalMemory = ScopedResource<NullableTraits<HGLOBAL, &::GlobalFree>>;

// A COM interface pointer: one reference, released on destruction.
template <typename Interface>
struct ComPointerTraits {
  using Type = Interface*;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type p) noexcept { return p != nullptr; }
  static void Close(Type p) noexcept { p->Release(); }
};
template <typename Interface>
using ScopedComPtr = ScopedResource<ComPointerTraits<Interface>>;

}  // namespace Utils
