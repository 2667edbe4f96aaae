#pragma once

// The move-only owner of a resource with a close function. A kind of resource
// gets its owner by a traits struct: the Windows handles and COM pointers in
// scoped_handle.h, FILE* in scoped_file.h, libcurl and other library handles
// beside the code that uses them. Only the traits release a resource; code
// elsewhere never closes an owned value itself.

#include <windows.h>

#include <utility>

namespace Utils {

// Traits: Type, static Type Empty(), static bool IsValid(Type), static void Close(Type).
//
// The traits of most kinds: null when empty, closed by one call
// (ScopedResource<NullableTraits<HKEY, &::RegCloseKey>>).
template <typename T, auto CloseFunction>
struct NullableTraits {
  using Type = T;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type value) noexcept { return value != nullptr; }
  static void Close(Type value) noexcept { CloseFunction(value); }
};

template <typename Traits>
class ScopedResource {
 public:
  using Type = typename Traits::Type;

  ScopedResource() noexcept : m_Value(Traits::Empty()) {}
  explicit ScopedResource(Type value) noexcept : m_Value(value) {}
  ~ScopedResource() { Reset(); }

  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  ScopedResource(ScopedResource&& other) noexcept : m_Value(other.Release()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Type Get() const noexcept { return m_Value; }
  bool IsValid() const noexcept { return Traits::IsValid(m_Value); }
  explicit operator bool() const noexcept { return IsValid(); }

  // Gives up ownership without releasing: the caller takes the value over
  // (or says with a cast to void that nothing is left to close).
  [[nodiscard]] Type Release() noexcept { return std::exchange(m_Value, Traits::Empty()); }

  // Releases the current value (if any) and takes `value`. The thread's last
  // error stays what it was: an owner that goes between a failed call and
  // GetLastError must not change the answer.
  void Reset(Type value = Traits::Empty()) noexcept {
    const Type old = std::exchange(m_Value, value);
    if (!Traits::IsValid(old)) return;
    const DWORD lastError = ::GetLastError();
    Traits::Close(old);
    ::SetLastError(lastError);
  }

  // For functions that return a resource through an out parameter: releases
  // the current value and hands out the slot.
  Type* Receive() noexcept {
    Reset();
    return &m_Value;
  }

 private:
  Type m_Value;
};

}  // namespace Utils
