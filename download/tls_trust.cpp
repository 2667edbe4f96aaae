#include "download/tls_trust.h"

#include <mutex>

namespace DownloadTls {

namespace {
std::mutex g_Lock;
std::string g_CaFile;
}  // namespace

void SetCaFileForTesting(const std::string& caFile) {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_CaFile = caFile;
}

CURLcode Apply(CURL* handle) {
  // Revocation is checked where its servers answer; a network that blocks
  // them must not stop every download for good. The chain and the host
  // name are still verified.
  const CURLcode revocation =
      curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  std::lock_guard<std::mutex> hold(g_Lock);
  if (g_CaFile.empty()) return revocation;
  return static_cast<CURLcode>(revocation | curl_easy_setopt(handle, CURLOPT_CAINFO, g_CaFile.c_str()));
}

}  // namespace DownloadTls
