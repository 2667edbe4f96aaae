// The JSON reader: the skin's language file (lenient) and the staging file's
// records (exact).
#include <cstddef>
#include <cstdint>

#include "base/json_reader.h"

namespace {

void Walk(const Utils::JsonValue& value) {
  value.IsInt();
  value.Member("zh-CN");
  for (const Utils::JsonValue& item : value.items) Walk(item);
  for (const auto& member : value.members) Walk(member.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* begin = reinterpret_cast<const char*>(data);
  Utils::JsonValue value;
  if (Utils::ParseJson(begin, begin + size, value)) Walk(value);
  if (Utils::ParseJsonExact(begin, begin + size, value)) Walk(value);
  return 0;
}
