#include "collect/staging_file.h"

#include <cstdio>

#include "base/scoped_file.h"

namespace beacon_analytics {
namespace staging_file {

namespace {

using Utils::ScopedFile;

ScopedFile Open(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  return ScopedFile(std::fopen(path.c_str(), mode));
}

// One line without its line end; false at the end of the file.
bool ReadLine(FILE* file, std::string& line) {
  line.clear();
  char buffer[4096];
  bool any = false;
  while (std::fgets(buffer, sizeof(buffer), file)) {
    any = true;
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  return any;
}

}  // namespace

bool IsRecordLine(const std::string& line) { return !line.empty() && line.front() == '{' && line.back() == '}'; }

std::deque<std::string> ReadLastRecords(const std::string& path, size_t keep) {
  std::deque<std::string> records;
  if (keep == 0) return records;
  ScopedFile file = Open(path, "r");
  if (!file) return records;
  std::string line;
  while (ReadLine(file.get(), line)) {
    if (!IsRecordLine(line)) continue;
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
    std::fwrite(record.data(), 1, record.size(), file.get());
    std::fputc('\n', file.get());
  }
}

}  // namespace

void WriteRecords(const std::string& path, const std::deque<std::string>& records) { WriteLines(path, "w", records); }

void AppendRecords(const std::string& path, const std::deque<std::string>& records) {
  WriteLines(path, "a", records);
}

}  // namespace staging_file
}  // namespace beacon_analytics
