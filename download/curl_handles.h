#pragma once

#include <windows.h>

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "base/scoped_resource.h"
#include "base/text_convert.h"

// Move-only owners for libcurl handles (only these traits call the cleanup
// functions) and the other libcurl pieces both downloaders use.
struct CurlEasyTraits {
  using Type = CURL*;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type handle) noexcept { return handle != nullptr; }
  static void Close(Type handle) noexcept { curl_easy_cleanup(handle); }
};
struct CurlSlistTraits {
  using Type = curl_slist*;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type list) noexcept { return list != nullptr; }
  static void Close(Type list) noexcept { curl_slist_free_all(list); }
};
struct CurlShareTraits {
  using Type = CURLSH*;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type share) noexcept { return share != nullptr; }
  static void Close(Type share) noexcept { curl_share_cleanup(share); }
};
using UniqueCurl = Utils::ScopedResource<CurlEasyTraits>;
using UniqueCurlSlist = Utils::ScopedResource<CurlSlistTraits>;
using UniqueCurlShare = Utils::ScopedResource<CurlShareTraits>;

// Appends to a header list owned by `list`; false when libcurl is out of memory
// (the list is then unchanged).
inline bool AppendHeader(UniqueCurlSlist& list, const char* header) {
  curl_slist* grown = curl_slist_append(list.Get(), header);
  if (!grown) return false;
  static_cast<void>(list.Release());  // `grown` is the same list, one entry longer
  list.Reset(grown);
  return true;
}

// libcurl's text for a result, for the log. Own results (negative) have no
// libcurl text; curl_easy_strerror names them unknown.
inline std::wstring CurlErrorText(int32_t code) {
  return Utils::MultiByteToWide(curl_easy_strerror(static_cast<CURLcode>(code)), CP_ACP);
}

// Write function of requests whose body nobody reads (probes).
inline size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }
