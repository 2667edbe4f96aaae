#pragma once

// COM for the calling thread, apartment-threaded, for the owner's lifetime.
// The one place that pairs CoInitializeEx with CoUninitialize: a thread that
// uses COM (the UI thread for the folder browser, a network check, a system
// download) holds one of these for as long as it does. When COM was already
// initialised in another model on this thread, nothing is undone on
// destruction.

#include <objbase.h>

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

}  // namespace Utils
