#pragma once

#include "download/download_codes.h"
#include "download/downloader.h"
#include "download/package_digest.h"

// The texts a downloader names its digest problems with.
struct DigestTexts {
  const wchar_t* mismatch;
  const wchar_t* missing;
};

// Sends the DL_CODE_REASON that a verdict on a complete package asks for
// (none for a match). True when the package differs from its digest: the
// run must not report success.
inline bool ReportDigestVerdict(Utils::DigestVerdict verdict, const DigestTexts& texts,
                                const DownloadCallback& report) {
  switch (verdict) {
    case Utils::DigestVerdict::Differs:
      report(DL_CODE_REASON, 0.0, texts.mismatch);
      return true;
    case Utils::DigestVerdict::NoDigest:
      report(DL_CODE_REASON, 0.0, texts.missing);
      return false;
    case Utils::DigestVerdict::Matches:
      break;
  }
  return false;
}
