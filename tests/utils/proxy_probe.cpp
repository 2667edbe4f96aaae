// Test-only program: prints the proxy choice for each URL on its command
// line, one "<url> -> <choice>" line each, from the current user's Internet
// settings of the prefix it runs in. The host-side proxy test writes those
// settings with `reg add` and reads the lines.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/text_convert.h"
#include "utils/system_proxy.h"

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string url = Utils::WideToMultiByte(argv[i], CP_UTF8);
    std::printf("%s -> %s\n", url.c_str(), Utils::ProxyForUrl(url).Describe().c_str());
  }
  std::fflush(stdout);
  return 0;
}
