#pragma once

#include <deque>
#include <string>

// The staging file between runs: one record text per line, each ended by
// "\r\n" as the run-time library's text mode wrote them. Paths are ANSI
// byte strings. The file is in the user's data folder and the installer
// runs elevated, so every access goes through base/confined_files.h: a file
// behind a link is neither read nor written (logged), and reads as empty.
// Whole rewrites replace the file at once. The caller holds the record
// store's queue lock, except at a crash (AppendRecords).
namespace beacon_analytics {
namespace staging_file {

// Whether a line counts as a record: not empty, "{" first, "}" last.
bool IsRecordLine(const std::string& line);

// The last `keep` record lines of the file, in file order. The file is
// anybody's to edit: a record line that is not exactly one JSON object, or
// a line longer than any record (1 MiB), is dropped and logged, as is a
// last line cut short by a process killed while appending; the other
// records are kept.
std::deque<std::string> ReadLastRecords(const std::string& path, size_t keep);
// The same for the file's text (staging_records.cpp).
std::deque<std::string> LastRecordsOf(const std::string& text, size_t keep);

// Truncates the file and writes the records, one per line, oldest first.
// Creates it when missing; an empty list leaves an empty file.
void WriteRecords(const std::string& path, const std::deque<std::string>& records);

// Adds the records after the file's lines, one per line; creates it when
// missing.
void AppendRecords(const std::string& path, const std::deque<std::string>& records);

}  // namespace staging_file
}  // namespace beacon_analytics
