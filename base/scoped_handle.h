#pragma once

// Move-only owners for Windows handles. Only the traits below release a
// resource; code elsewhere never calls CloseHandle, RegCloseKey or FreeLibrary
// on an owned value.

#include <windows.h>

#include "base/scoped_resource.h"

namespace Utils {

// Kernel handles. Both null and INVALID_HANDLE_VALUE count as "no handle", so
// CreateFileW results and CreateThread results fit the same owner.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using ScopedHandle = ScopedResource<KernelHandleTraits>;

struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type k) noexcept { return k != nullptr; }
  static void Close(Type k) noexcept { ::RegCloseKey(k); }
};
using ScopedRegKey = ScopedResource<RegKeyTraits>;

// A module loaded with LoadLibrary*; freed on destruction. Never use it for
// GetModuleHandle results, which are not reference-counted.
struct LoadedModuleTraits {
  using Type = HMODULE;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type m) noexcept { return m != nullptr; }
  static void Close(Type m) noexcept { ::FreeLibrary(m); }
};
using ScopedLibrary = ScopedResource<LoadedModuleTraits>;

// Memory from LocalAlloc and the system functions that allocate with it
// (CommandLineToArgvW, FormatMessageW).
struct LocalMemoryTraits {
  using Type = HLOCAL;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type m) noexcept { return m != nullptr; }
  static void Close(Type m) noexcept { ::LocalFree(m); }
};
using ScopedLocalMemory = ScopedResource<LocalMemoryTraits>;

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
