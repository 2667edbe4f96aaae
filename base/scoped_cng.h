#pragma once

// Owners of the CNG handles a hash needs (the package's MD5, a publisher
// key's SHA-256), and a digest's text. Only these traits close CNG handles.
// Whoever uses them links bcrypt.

#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <string>

#include "base/scoped_resource.h"

namespace Utils {

struct CngAlgorithmTraits {
  using Type = BCRYPT_ALG_HANDLE;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
};
struct CngHashTraits {
  using Type = BCRYPT_HASH_HANDLE;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { BCryptDestroyHash(h); }
};
using ScopedCngAlgorithm = ScopedResource<CngAlgorithmTraits>;
using ScopedCngHash = ScopedResource<CngHashTraits>;

// A digest as lower-case hexadecimal digits, two per byte.
inline std::string DigestText(const unsigned char* digest, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace Utils
