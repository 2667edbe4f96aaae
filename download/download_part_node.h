#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/scoped_file.h"
#include "download/curl_handles.h"

class Md5Stream;
class PartFileSink;

// A part's state besides the libcurl result of its last attempt. The state
// is also the error number DL_CODE_FAIL carries, so the values are fixed.
enum PartState : int32_t {
  kPartComplete = 0,         // CURLE_OK: every byte of the range is on disk
  kPartPending = -1,         // still to be downloaded
  kPartFileUnopenable = -2,  // the part file could not be opened
};

// One byte range of the multi-part downloader and the file it is written to.
// Owned by the downloader's part list; its own part thread is the only one
// that writes it while it downloads, the progress callback of either part
// thread reads `downloaded`.
struct DownloadPartNode {
  Utils::ScopedFile file;   // open (appending) while the part downloads
  int32_t writePos = 0;     // package offset of the next byte still missing
  int32_t endPos = -1;      // package offset of the part's last byte
  UniqueCurl curl;          // reused by every attempt of the part
  std::string url;          // the final URL of the package
  std::wstring partPath;    // "<destination>_<index>"
  // A PartState, else the libcurl result of the last attempt.
  int32_t state = kPartPending;
  std::atomic<int64_t> downloaded{0};  // bytes of the part received and kept
  bool responseChecked = false;        // first block of the attempt seen
  // The attempt's request is conditional (If-Range); a whole file in answer
  // means the package changed, which the part then tells `packageChanged`.
  bool conditional = false;
  std::atomic<bool>* packageChanged = nullptr;
  // Takes the received bytes while an attempt runs; writes them to `file`
  // and hashes them into `digest` (part 0 only: the package's digest begins
  // with it; null for the others).
  PartFileSink* sink = nullptr;
  Md5Stream* digest = nullptr;
};
