#pragma once

#include "download/download_codes.h"
#include "download/downloader.h"
#include "download/package_digest.h"

// The texts a downloader names its digest problems with.
struct DigestTexts {
  const wchar_t* mismatch;
  const wchar_t* missing;
};

// What a downloader does after the check of a complete package.
enum class DigestAction {
  Accept,     // report success
  RetryOnce,  // the bytes differ: fetch again once, then fail
  Fail,       // the final URL names no digest: fetching again cannot help
};

// Sends the DL_CODE_REASON that a verdict on a complete package asks for
// (none for a match) and says what the run does next.
inline DigestAction ReportDigestVerdict(DigestVerdict verdict, const DigestTexts& texts,
                                        const DownloadCallback& report) {
  switch (verdict) {
    case DigestVerdict::Differs:
      report(DL_CODE_REASON, 0.0, texts.mismatch);
      return DigestAction::RetryOnce;
    case DigestVerdict::NoDigest:
      report(DL_CODE_REASON, 0.0, texts.missing);
      return DigestAction::Fail;
    case DigestVerdict::Matches:
      break;
  }
  return DigestAction::Accept;
}
