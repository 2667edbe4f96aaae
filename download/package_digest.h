#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/scoped_cng.h"

// MD5 fed block by block: the downloaders hash the package while its bytes
// arrive, so checking it costs no second pass over the file. One thread at
// a time uses an object.
class Md5Stream {
 public:
  Md5Stream();

  // Starts over with no bytes hashed.
  void Reset();
  void Append(const void* data, size_t size);
  // Hashes what is left of an open file; false when it cannot be read.
  bool AppendFile(FILE* file);
  // Hashes the whole file at path; false when it cannot be opened or read.
  bool AppendFile(const std::wstring& path);
  // Bytes hashed since the last Reset.
  int64_t Bytes() const { return m_Bytes; }
  // 32 lower-case hexadecimal digits; empty when any step failed. The
  // stream then needs a Reset before further use.
  std::string Finish();

 private:
  Utils::ScopedCngAlgorithm m_Algorithm;
  Utils::ScopedCngHash m_Hash;
  int64_t m_Bytes = 0;
  bool m_Failed = false;
};

// The MD5 of a package whose bytes `stream` hashed as they were written to
// `path`: the streamed digest when it covers exactly the file's length, else
// (a hashing failure, a write that never reached the disk) the file read
// again.
std::string StreamedOrFileMd5(Md5Stream& stream, const std::wstring& path);

namespace Utils {

// The expected package digest: the second-to-last path segment of the final
// URL ("http://host/<md5>/setup.exe" -> "<md5>"); empty when the URL has fewer
// than two slashes. The form of the segment is not checked here: callers
// accept it only when it is 32 characters long.
std::string GetMd5FromUrl(const std::string& url);

// MD5 of a file as 32 lower-case hexadecimal digits; empty when the path is
// empty or the file cannot be read. The path is in the ANSI code page.
std::string GetFileMd5(const std::string& ansiPath);
// The same for a wide path, which also reaches files whose names the ANSI
// code page cannot spell.
std::string GetFileMd5(const std::wstring& path);

}  // namespace Utils

// The check of a downloaded package against the digest its final URL carries.
// Only Matches lets a package through: a package runs elevated, so a final
// URL without a digest or a file that cannot be hashed fails the check.
enum class DigestVerdict {
  Matches,
  Differs,   // also when the file gives no digest of its own
  NoDigest,  // the expected digest is not 32 characters long
};
// Compares case-sensitively: the URL's digest is taken as the file's
// lower-case hexadecimal form.
DigestVerdict CheckPackageDigest(const std::string& expected, const std::wstring& path);
// The same check against a digest already computed (`actual`, empty when the
// file gave none).
DigestVerdict CompareDigest(const std::string& expected, const std::string& actual);
