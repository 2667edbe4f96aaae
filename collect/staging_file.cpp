#include "collect/staging_file.h"

#include <windows.h>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/text_convert.h"

namespace beacon_analytics {
namespace staging_file {

namespace {

// The file lives in the user's data folder, where the elevated installer
// must not follow a link: every access goes through the checked walk
// (base/confined_files.h), and what it refuses is logged, the records kept
// in memory.
std::wstring Wide(const std::string& path) { return Utils::MultiByteToWide(path, CP_ACP); }

void LogRefused(const char* what, const std::string& path, const std::wstring& why) {
  LOG_LINE(L"beacon_analytics::staging_file", L"%S refused (%s): %S\r\n", what, why.c_str(), path.c_str());
}

// The records as lines; text mode's line end, as the file has always had.
std::string Lines(const std::deque<std::string>& records) {
  std::string text;
  for (const auto& record : records) text += record + "\r\n";
  return text;
}

}  // namespace

std::deque<std::string> ReadLastRecords(const std::string& path, size_t keep) {
  if (keep == 0 || path.empty()) return {};
  std::string bytes;
  std::wstring why;
  if (!Utils::ReadConfinedFile(Wide(path), bytes, why)) {
    LogRefused("reading", path, why);
    return {};
  }
  return LastRecordsOf(bytes, keep);
}

void WriteRecords(const std::string& path, const std::deque<std::string>& records) {
  if (path.empty()) return;
  std::wstring why;
  if (!Utils::ReplaceConfinedFile(Wide(path), Lines(records), false, why)) LogRefused("writing", path, why);
}

void AppendRecords(const std::string& path, const std::deque<std::string>& records) {
  if (path.empty() || records.empty()) return;
  std::wstring why;
  if (!Utils::AppendToConfinedFile(Wide(path), Lines(records), false, why)) LogRefused("appending to", path, why);
}

}  // namespace staging_file
}  // namespace beacon_analytics
