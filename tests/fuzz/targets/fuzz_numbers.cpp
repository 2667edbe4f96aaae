// Numbers from outside: the settings layers' number prefixes and the
// protocol's numbers and code pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "install/protocol_values.h"
#include "settings/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = fuzz::Text(data, size);
  int integer = 0;
  double number = 0.0;
  Settings::ParseLeadingInt(text, integer);
  Settings::ParseLeadingDouble(text, number);
  const std::wstring line = L"Progress=" + text;
  InstallProtocol::NumberValue(line, L"Progress=");
  InstallProtocol::IntegerValue(line, L"Progress=");
  InstallProtocol::PackageCodePage(text);
  InstallProtocol::UninstallerCodePage(text);
  return 0;
}
