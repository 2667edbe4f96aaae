// The analytics staging file left by an earlier run, read back at the first
// flush.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "collect/staging_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz_staging_XXXXXX";
    const int file = ::mkstemp(pattern);
    if (file >= 0) ::close(file);
    return std::string(pattern);
  }();
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  beacon_analytics::staging_file::ReadLastRecords(path, size == 0 ? 1 : (data[0] % 40) + 1);
  return 0;
}
