/*
 * Builds, compares, writes and reads the record that ties kept part files to one package.
 * FromProbe accepts only a final URL, a positive length and a strong ETag or a Last-Modified, and
 * SamePackage checks a later probe against these. Save writes key=value lines, and Load reads them
 * back, refusing anything cut short or oversized.
 */
#include "download/resume_record.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "base/scoped_file.h"

namespace {

// A record holds a URL and two header values; anything longer is not one.
constexpr size_t kMostRecordBytes = 8192;

// A CR or LF inside a value would start a new line that Load reads as another key, so Save refuses
// such values.
bool Printable(const std::string& text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

}  // namespace

std::optional<ResumeRecord> ResumeRecord::FromProbe(const PackageProbe& probe) {
  if (probe.finalUrl.empty() || probe.length <= 0) return std::nullopt;
  // A weak ETag may stay while the bytes change; If-Range refuses it.
  const bool strongTag = !probe.etag.empty() && probe.etag.compare(0, 2, "W/") != 0;
  if (!strongTag && probe.lastModified.empty()) return std::nullopt;
  ResumeRecord record;
  record.finalUrl = probe.finalUrl;
  record.length = probe.length;
  // A weak tag is dropped, so IfRangeHeader and SamePackage fall back to Last-Modified.
  if (strongTag) record.etag = probe.etag;
  record.lastModified = probe.lastModified;
  return record;
}

std::string ResumeRecord::IfRangeHeader() const {
  return "If-Range: " + (etag.empty() ? lastModified : etag);
}

bool ResumeRecord::SamePackage(const PackageProbe& probed) const {
  if (probed.finalUrl != finalUrl || probed.length != length) return false;
  // When an ETag is kept, it alone decides. Last-Modified is compared only without one, and an
  // empty one never matches.
  if (!etag.empty()) return probed.etag == etag;
  return !lastModified.empty() && probed.lastModified == lastModified;
}

bool ResumeRecord::Save(const std::wstring& path) const {
  if (!Printable(finalUrl) || !Printable(etag) || !Printable(lastModified)) return false;
  const std::string text = "url=" + finalUrl + "\nlength=" + std::to_string(length) + "\netag=" + etag +
                           "\nlast-modified=" + lastModified + "\n";
  // Written beside and moved over, so a record is either whole or absent.
  const std::wstring partial = path + L".new";
  {
    Utils::ScopedFile file = Utils::OpenFile(partial, L"wb");
    if (!file) return false;
    const bool written = fwrite(text.data(), 1, text.size(), file.Get()) == text.size();
    // fclose flushes the buffer, so its failure also means the file may be incomplete.
    if (fclose(file.Release()) != 0 || !written) {
      DeleteFileW(partial.c_str());
      return false;
    }
  }
  if (MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(partial.c_str());
  return false;
}

std::optional<ResumeRecord> ResumeRecord::Load(const std::wstring& path) {
  Utils::ScopedFile file = Utils::OpenFile(path, L"rb");
  if (!file) return std::nullopt;
  // Reading one byte past the limit separates a file that is too large from one of exactly
  // kMostRecordBytes.
  std::string text(kMostRecordBytes + 1, '\0');
  text.resize(fread(&text[0], 1, text.size(), file.Get()));
  if (text.size() > kMostRecordBytes) return std::nullopt;

  ResumeRecord record;
  bool haveUrl = false, haveLength = false;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // Every line must end in a newline, the last one too, as Save writes it.
    if (end == std::string::npos) return std::nullopt;  // cut short
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    // Unknown keys are skipped, and a repeated key keeps its last value.
    if (key == "url") {
      record.finalUrl = value;
      haveUrl = !value.empty();
    } else if (key == "length") {
      char* rest = nullptr;
      record.length = strtoll(value.c_str(), &rest, 10);
      // The whole value must be digits of a positive number. For example, "12x" leaves rest at 'x'
      // and is refused, and so are "0" and "-5".
      haveLength = !value.empty() && *rest == '\0' && record.length > 0;
    } else if (key == "etag") {
      record.etag = value;
    } else if (key == "last-modified") {
      record.lastModified = value;
    }
  }
  if (!haveUrl || !haveLength || (record.etag.empty() && record.lastModified.empty())) return std::nullopt;
  return record;
}
