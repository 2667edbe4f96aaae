#include "collect/staging_file.h"

#include <cstdio>
#include <cstring>

#include "base/debug_log.h"
#include "base/json_reader.h"
#include "base/scoped_file.h"

namespace beacon_analytics {
namespace staging_file {

namespace {

// Far above any record the core builds (its strings are checked against
// protocol::kMaxStringBytes); a longer line is no record of ours.
constexpr size_t kMaxLineBytes = 1024 * 1024;

using Utils::ScopedFile;

ScopedFile Open(const std::string& path, const char* mode) {
  if (path.empty()) return ScopedFile();
  return ScopedFile(std::fopen(path.c_str(), mode));
}

// One line without its line end; false at the end of the file. A line
// longer than kMaxLineBytes is read to its end but kept only as far as
// that, with `overlong` set.
bool ReadLine(FILE* file, std::string& line, bool& overlong) {
  line.clear();
  overlong = false;
  char buffer[4096];
  bool any = false;
  while (std::fgets(buffer, sizeof(buffer), file)) {
    any = true;
    const size_t length = std::strlen(buffer);
    const bool ended = length > 0 && buffer[length - 1] == '\n';
    if (line.size() + length > kMaxLineBytes + 1) {
      overlong = true;
    } else {
      line.append(buffer, length);
    }
    if (ended) {
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  return any;
}

void LogDropped(size_t lineNumber, const char* why) {
  LOG_LINE(L"beacon_analytics::staging_file::ReadLastRecords", L"line %u dropped: %S\r\n",
           static_cast<unsigned>(lineNumber), why);
}

}  // namespace

bool IsRecordLine(const std::string& line) { return !line.empty() && line.front() == '{' && line.back() == '}'; }

std::deque<std::string> ReadLastRecords(const std::string& path, size_t keep) {
  std::deque<std::string> records;
  if (keep == 0) return records;
  ScopedFile file = Open(path, "r");
  if (!file) return records;
  std::string line;
  bool overlong = false;
  size_t lineNumber = 0;
  while (ReadLine(file.Get(), line, overlong)) {
    ++lineNumber;
    if (overlong) {
      LogDropped(lineNumber, "longer than a record can be");
      continue;
    }
    if (!IsRecordLine(line)) continue;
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

namespace {

void WriteLines(const std::string& path, const char* mode, const std::deque<std::string>& records) {
  ScopedFile file = Open(path, mode);
  if (!file) return;
  for (const auto& record : records) {
    std::fwrite(record.data(), 1, record.size(), file.Get());
    std::fputc('\n', file.Get());
  }
}

}  // namespace

void WriteRecords(const std::string& path, const std::deque<std::string>& records) { WriteLines(path, "w", records); }

void AppendRecords(const std::string& path, const std::deque<std::string>& records) {
  WriteLines(path, "a", records);
}

}  // namespace staging_file
}  // namespace beacon_analytics
