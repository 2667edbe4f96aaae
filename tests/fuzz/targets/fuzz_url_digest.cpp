// Addresses from the server and the settings: the digest in the package's
// final URL, the URL checks of the settings, and credentials kept out of the
// log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/log_masking.h"
#include "base/text_convert.h"
#include "download/package_digest.h"
#include "download/package_url.h"
#include "fuzz_input.h"
#include "settings/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url = fuzz::Bytes(data, size);
  const std::string digest = Utils::GetMd5FromUrl(url);
  CompareDigest(digest, "0123456789abcdef0123456789abcdef");
  const std::wstring wide = Utils::MultiByteToWide(url, CP_UTF8);
  UrlForLibcurl(wide);
  Settings::IsWebUrl(wide);
  MaskUrlCredentials(wide);
  MaskUrlCredentials(fuzz::Text(data, size));
  return 0;
}
