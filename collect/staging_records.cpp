#include <string>

#include "base/debug_log.h"
#include "base/json_reader.h"
#include "collect/staging_file.h"

// The staging file's text, apart from the file: pure but for the log lines
// of dropped records (and so fuzzed on its own).
namespace beacon_analytics {
namespace staging_file {

namespace {

// Far above any record the core builds (its strings are checked against
// protocol::kMaxStringBytes); a longer line is no record of ours.
constexpr size_t kMaxLineBytes = 1024 * 1024;

void LogDropped(size_t lineNumber, const char* why) {
  LOG_LINE(L"beacon_analytics::staging_file::ReadLastRecords", L"line %u dropped: %S\r\n",
           static_cast<unsigned>(lineNumber), why);
}

}  // namespace

bool IsRecordLine(const std::string& line) { return !line.empty() && line.front() == '{' && line.back() == '}'; }

std::deque<std::string> LastRecordsOf(const std::string& bytes, size_t keep) {
  std::deque<std::string> records;
  if (keep == 0) return records;
  size_t lineNumber = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    const bool ended = end != std::string::npos;
    if (!ended) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) {
      LogDropped(lineNumber, "longer than a record can be");
      continue;
    }
    if (!IsRecordLine(line)) {
      // A last line cut short by a process that died while appending.
      if (!ended && !line.empty()) LogDropped(lineNumber, "cut short");
      continue;
    }
    // One record the server cannot read would fail every batch it joins, for
    // ever: a line that is not exactly one JSON object is dropped here.
    Utils::JsonValue record;
    if (!Utils::ParseJsonExact(line.data(), line.data() + line.size(), record) ||
        record.type != Utils::JsonValue::Type::Object) {
      LogDropped(lineNumber, "not a record");
      continue;
    }
    records.push_back(line);
    if (records.size() > keep) records.pop_front();
  }
  return records;
}

}  // namespace staging_file
}  // namespace beacon_analytics
