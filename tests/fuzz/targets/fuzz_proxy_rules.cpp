// The proxy settings of the user's Internet options and of the override:
// proxy lists, bypass lists, URL targets, credentials in the log.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "utils/proxy_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Bytes(data, size);
  // A line feed splits the input into a list and a URL.
  const size_t split = text.find('\n');
  const std::string list = text.substr(0, split);
  const std::string url = split == std::string::npos ? text : text.substr(split + 1);
  const std::optional<Utils::UrlTarget> target = Utils::ParseUrlTarget(url);
  const Utils::UrlTarget fallback{"http", "files.corp", 80};
  Utils::BypassesProxy(list, target ? *target : fallback);
  Utils::ChooseManualProxy(list, list, target ? *target : fallback, "fuzz").Describe();
  Utils::ProxyForScheme(list, "http");
  Utils::ProxyForScheme(list, "https");
  if (const std::optional<Utils::ProxyChoice> choice = Utils::ParseProxyOverride(text)) choice->Describe();
  Utils::MaskProxyCredentials(text);
  return 0;
}
