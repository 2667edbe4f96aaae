#pragma once

#include <curl/curl.h>

#include <mutex>

#include "download/curl_handles.h"

// The connections and TLS sessions of one downloader. A new connection costs
// a round trip for TCP and two for a full TLS handshake before the first byte
// of the package: on a distant server that is the larger part of a small
// download's wait. So the handle that probed the package keeps its open
// connection for the transfer after it (Take after Keep hands out the same
// handle), and every handle of the downloader shares one TLS session cache
// and DNS cache, so a second connection to the server resumes the session.
//
// Connections themselves are not shared between handles: libcurl does not
// support a connection cache shared by handles that run at the same time on
// different threads, as the multi-part downloader's parts do. A dead kept
// connection (the server dropped it) is noticed by libcurl, which then opens
// a new one.
//
// Thread-safe: Take and Keep may be called from any thread; the share's own
// locks serialise libcurl's use of the caches.
class CurlSession {
 public:
  CurlSession();
  // Every handle taken must have been released (or kept) before.
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  // The kept handle when there is one, else a new handle on the shared
  // caches; empty when libcurl has no memory for one.
  UniqueCurl Take();
  // Keeps `handle` with its open connection for the next Take. A handle kept
  // before is released (its connection closed).
  void Keep(UniqueCurl handle);

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* session);
  static void Unlock(CURL*, curl_lock_data data, void* session);

  UniqueCurlShare m_Share;
  // One lock for each kind of shared data, as libcurl asks.
  std::mutex m_DataLocks[CURL_LOCK_DATA_LAST];
  std::mutex m_KeptLock;
  UniqueCurl m_Kept;
};
