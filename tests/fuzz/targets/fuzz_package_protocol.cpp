// The package's and the uninstaller's output as the runners read it: bytes in
// reads of any size, assembled into lines, decoded in the code page the
// program announces, parsed line by line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/output_lines.h"
#include "install/package_output_parser.h"
#include "install/uninstall_output_parser.h"

namespace {

template <class Parser>
void FeedInReads(const uint8_t* data, size_t size, bool stopAtFailure) {
  size_t reports = 0;
  Parser parser([&reports](int32_t, double, const wchar_t* text) {
    if (text) reports += std::char_traits<wchar_t>::length(text) > 0;
  });
  OutputLineAssembler lines;
  // The first byte sets the read size, as pipes hand output over in pieces.
  const size_t piece = size == 0 ? 1 : (data[0] % 64) + 1;
  for (size_t at = size == 0 ? 0 : 1; at < size; at += piece) {
    const size_t length = size - at < piece ? size - at : piece;
    parser.Feed(lines, reinterpret_cast<const char*>(data + at), length, stopAtFailure);
  }
  parser.Finish(lines);
  // Whole texts, as the runner parsed a read before lines were assembled.
  parser.Parse(std::wstring(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedInReads<PackageOutputParser>(data, size, true);
  FeedInReads<UninstallOutputParser>(data, size, false);
  return 0;
}
