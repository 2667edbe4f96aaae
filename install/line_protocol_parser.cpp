/*
 * Splits program output into lines for the subclass's ParseLine. Parse takes text that is already
 * decoded; Feed and Finish take raw bytes through an OutputLineAssembler and decode each line with
 * m_CodePage as it stands when that line is reached.
 */
#include "install/line_protocol_parser.h"

#include "install/install_codes.h"
#include "install/protocol_values.h"

int32_t LineProtocolParser::Parse(const std::wstring& text) {
  int32_t verdict = kVerdictNone;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(L'\n', begin);
    // Text after the last line feed is parsed too, so "a\n" yields the line "a" and then an empty
    // line.
    const int32_t lineVerdict = ParseLine(text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
    if (lineVerdict != kVerdictNone) verdict = lineVerdict;
    if (end == std::wstring::npos) break;
    begin = end + 1;
  }
  return verdict;
}

int32_t LineProtocolParser::Feed(OutputLineAssembler& lines, const char* data, size_t size, bool stopAtFailure) {
  lines.Append(data, size);
  int32_t verdict = kVerdictNone;
  std::string line;
  while (lines.NextLine(line)) {
    const int32_t lineVerdict = ParseBytes(line);
    if (lineVerdict != kVerdictNone) verdict = lineVerdict;
    if (stopAtFailure && verdict == kVerdictFailure) break;
  }
  return verdict;
}

int32_t LineProtocolParser::Finish(OutputLineAssembler& lines) {
  std::string line;
  return lines.TakeRest(line) ? ParseBytes(line) : kVerdictNone;
}

int32_t LineProtocolParser::ParseBytes(const std::string& bytes) {
  // Empty byte lines report nothing and are not decoded.
  if (bytes.empty()) return kVerdictNone;
  return ParseLine(InstallProtocol::DecodeProtocolBytes(bytes, m_CodePage));
}
