#pragma once

// The retry rules the downloaders share. Each object belongs to one
// downloader and is used by one of its threads at a time.

#include <curl/curl.h>

#include <cstdint>

#include "download/download_codes.h"

// The transfer attempts of one run (the libcurl downloaders; of one part for
// the multi-part downloader). A failed attempt costs 1 when it was a partial
// file, which the next attempt resumes, and 2 otherwise.
class RetryBudget {
 public:
  static constexpr int kTotal = 12;

  void Charge(int32_t result) { m_Left -= result == CURLE_PARTIAL_FILE ? 1 : 2; }
  // Whether any budget is left; what a caller does when it is spent, and
  // whether it asks before or after charging, is its own rule.
  bool Left() const { return m_Left > 0; }

 private:
  int m_Left = kTotal;
};

// "Retry once, then fail": the first failed run in a downloader's life asks
// its receiver for one more run (DL_CODE_RETRY); every later one is final
// (DL_CODE_FAIL).
class RetryOnce {
 public:
  int32_t NextCode() {
    if (m_Retried) return DL_CODE_FAIL;
    m_Retried = true;
    return DL_CODE_RETRY;
  }

 private:
  bool m_Retried = false;
};
