// The analytics staging file left by an earlier run, read back at the first
// flush: its text, whatever an earlier run or anybody else left in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "collect/staging_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  beacon_analytics::staging_file::LastRecordsOf(text, size == 0 ? 1 : (data[0] % 40) + 1);
  return 0;
}
