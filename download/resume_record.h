#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/curl_request.h"

// What the kept part files of a download were fetched from, so that a later
// program run (also one after the installer was killed or the machine lost
// power) continues them only for the very same package: the same final URL
// (which carries the package's digest), the same length, and a server
// validator (ETag, else Last-Modified) that is still the server's. Anything
// else means another package, and the parts are fetched anew: a newer
// package is never spliced onto an older part.
//
// The record is a small text file beside the part files (the destination
// path followed by ".resume"); it lives wherever the caller's destination
// lives. It is written before the first byte of a part reaches the disk and
// removed with the part files. Its content is only ever compared, never
// trusted further: what resumes is still checked against the final URL's
// digest when complete.
struct ResumeRecord {
  std::string finalUrl;
  int64_t length = -1;
  std::string etag;
  std::string lastModified;

  // The record of what a probe found; empty without a validator to check
  // a later run against.
  static std::optional<ResumeRecord> FromProbe(const PackageProbe& probe);

  // The header that makes a ranged request conditional on this validator:
  // a server whose file changed answers with the whole new file instead.
  std::string IfRangeHeader() const;
  // The same package as `probed` found now.
  bool SamePackage(const PackageProbe& probed) const;

  static std::wstring PathFor(const std::wstring& destination) { return destination + L".resume"; }
  // False when the file could not be written whole (nothing then resumes).
  bool Save(const std::wstring& path) const;
  // Empty when the file is missing, too large or not a complete record.
  static std::optional<ResumeRecord> Load(const std::wstring& path);
};
