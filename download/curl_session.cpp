#include "download/curl_session.h"

CurlSession::CurlSession() : m_Share(curl_share_init()) {
  if (!m_Share) return;
  CURLSH* share = m_Share.Get();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlSession::Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlSession::Unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlSession::~CurlSession() {
  // The kept handle uses the share, and the share's clean-up takes the
  // locks: the handle goes first, the share before the locks.
  m_Kept.Reset();
  m_Share.Reset();
}

UniqueCurl CurlSession::Take() {
  {
    std::lock_guard<std::mutex> hold(m_KeptLock);
    if (m_Kept) return std::move(m_Kept);
  }
  UniqueCurl handle(curl_easy_init());
  // Without the share a handle still works, with caches of its own.
  if (handle && m_Share) curl_easy_setopt(handle.Get(), CURLOPT_SHARE, m_Share.Get());
  return handle;
}

void CurlSession::Keep(UniqueCurl handle) {
  UniqueCurl released;
  std::lock_guard<std::mutex> hold(m_KeptLock);
  released = std::move(m_Kept);
  m_Kept = std::move(handle);
}

void CurlSession::Lock(CURL*, curl_lock_data data, curl_lock_access, void* session) {
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<CurlSession*>(session)->m_DataLocks[data].lock();
}

void CurlSession::Unlock(CURL*, curl_lock_data data, void* session) {
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<CurlSession*>(session)->m_DataLocks[data].unlock();
}
