#include "download/package_digest.h"

#include <cstdio>
#include <vector>

#include "base/scoped_file.h"
#include "download/file_size.h"

namespace Utils {

std::string GetMd5FromUrl(const std::string& url) {
  const size_t last = url.rfind('/');
  if (url.empty() || last == std::string::npos || last == 0) return {};
  const size_t previous = url.rfind('/', last - 1);
  if (previous == std::string::npos) return {};
  return url.substr(previous + 1, last - previous - 1);
}

}  // namespace Utils

namespace {

// Large reads keep hashing near disk speed; the digest does not depend on it.
constexpr size_t kReadBlock = 1 << 20;

}  // namespace

Md5Stream::Md5Stream() {
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(m_Algorithm.Receive(), BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    static_cast<void>(m_Algorithm.Release());  // a failed call hands out no handle to close
  }
  Reset();
}

void Md5Stream::Reset() {
  m_Bytes = 0;
  m_Failed = !m_Algorithm ||
             !BCRYPT_SUCCESS(BCryptCreateHash(m_Algorithm.Get(), m_Hash.Receive(), nullptr, 0, nullptr, 0, 0));
  if (m_Failed) static_cast<void>(m_Hash.Release());  // likewise
}

void Md5Stream::Append(const void* data, size_t size) {
  // BCryptHashData takes at most a ULONG per call.
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (!m_Failed && size > 0) {
    const ULONG chunk = static_cast<ULONG>(size < 0x40000000u ? size : 0x40000000u);
    m_Failed = !BCRYPT_SUCCESS(BCryptHashData(m_Hash.Get(), const_cast<unsigned char*>(bytes), chunk, 0));
    bytes += chunk;
    size -= chunk;
    m_Bytes += chunk;
  }
}

bool Md5Stream::AppendFile(FILE* file) {
  std::vector<unsigned char> block(kReadBlock);
  size_t got = 0;
  while (!m_Failed && (got = fread(block.data(), 1, block.size(), file)) > 0) Append(block.data(), got);
  if (ferror(file)) m_Failed = true;
  return !m_Failed;
}

bool Md5Stream::AppendFile(const std::wstring& path) {
  Utils::ScopedFile file = Utils::OpenFile(path, L"rb");
  return file && AppendFile(file.Get());
}

std::string Md5Stream::Finish() {
  unsigned char digest[16];
  if (m_Failed || !BCRYPT_SUCCESS(BCryptFinishHash(m_Hash.Get(), digest, sizeof(digest), 0))) {
    m_Failed = true;
    return {};
  }
  m_Failed = true;  // a finished hash takes no more data
  return Utils::DigestText(digest, sizeof(digest));
}

std::string StreamedOrFileMd5(Md5Stream& stream, const std::wstring& path) {
  const int64_t hashed = stream.Bytes();
  std::string digest = stream.Finish();
  if (!digest.empty() && hashed == FileSize(path)) return digest;
  return Utils::GetFileMd5(path);
}

namespace Utils {
namespace {

std::string Md5OfOpenFile(FILE* file) {
  Md5Stream stream;
  return stream.AppendFile(file) ? stream.Finish() : std::string();
}

}  // namespace

std::string GetFileMd5(const std::string& ansiPath) {
  if (ansiPath.empty()) return {};
  ScopedFile file(fopen(ansiPath.c_str(), "rb"));
  return file ? Md5OfOpenFile(file.Get()) : std::string();
}

std::string GetFileMd5(const std::wstring& path) {
  if (path.empty()) return {};
  ScopedFile file = OpenFile(path, L"rb");
  return file ? Md5OfOpenFile(file.Get()) : std::string();
}

}  // namespace Utils

DigestVerdict CheckPackageDigest(const std::string& expected, const std::wstring& path) {
  if (expected.size() != 32) return DigestVerdict::NoDigest;
  return CompareDigest(expected, Utils::GetFileMd5(path));
}

DigestVerdict CompareDigest(const std::string& expected, const std::string& actual) {
  if (expected.size() != 32) return DigestVerdict::NoDigest;
  // A file that gives no digest of its own has not been checked, so it fails
  // the check: it could be anything by the time it runs.
  return actual.size() == 32 && actual == expected ? DigestVerdict::Matches : DigestVerdict::Differs;
}
