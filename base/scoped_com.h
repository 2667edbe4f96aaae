#pragma once

// COM for the calling thread, apartment-threaded, for the owner's lifetime.
// The one place that pairs CoInitializeEx with CoUninitialize: a thread that
// uses COM (the UI thread for the folder browser, a network check, a system
// download) holds one of these for as long as it does. When COM was already
// initialised in another model on this thread, nothing is undone on
// destruction. Beside it, the owners of what COM calls hand over: task
// memory and BSTRs.

#include <objbase.h>
#include <oleauto.h>

#include <string>

#include "base/scoped_resource.h"

namespace Utils {

class ScopedComApartment {
 public:
  ScopedComApartment() noexcept : m_Initialized(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ScopedComApartment() {
    if (m_Initialized) ::CoUninitialize();
  }
  ScopedComApartment(const ScopedComApartment&) = delete;
  ScopedComApartment& operator=(const ScopedComApartment&) = delete;

  bool Initialized() const noexcept { return m_Initialized; }

 private:
  bool m_Initialized;
};

// Memory the shell and COM hand over with CoTaskMemAlloc (item-id lists).
template <typename T>
using ScopedCoTaskMemory = ScopedResource<NullableTraits<T*, &::CoTaskMemFree>>;

// A BSTR copy of a text, for one call.
class ScopedBstr : public ScopedResource<NullableTraits<BSTR, &::SysFreeString>> {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(const std::wstring& text)
      : ScopedResource(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
};

}  // namespace Utils
