/*
 * Builds the diagnostic line of linked library versions, and the build description, from
 * compile-time macros and the libraries' own version calls.
 */
#include "app/library_versions.h"

#include <curl/curl.h>
#include <pugixml.hpp>
#include <zlib.h>

extern "C" {
#include <lzma/7zVersion.h>
}

#include <windows.h>

#include "base/text_convert.h"
#include "settings/product_profile.h"

std::wstring LibraryVersions() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  // PUGIXML_VERSION packs major and minor: 1130 gives 1130/1000 = 1 and 1130%1000/10 = 13, so
  // 1.13; a null curl answer prints ? instead.
  const std::string text = std::string("libcurl/") + (curl ? curl->version : "?") + " zlib/" + zlibVersion() +
                           " pugixml/" + std::to_string(PUGIXML_VERSION / 1000) + "." +
                           std::to_string(PUGIXML_VERSION % 1000 / 10) + " 7z/" + MY_VERSION_NUMBERS;
  return Utils::MultiByteToWide(text, CP_ACP);
}

std::wstring BuildDescription() {
  if (Profile::kPublisherPins.size() != 0) return L"pinned release";
  return L"UNPINNED DEVELOPMENT BUILD: packages of any publisher run elevated; never ship it";
}
