#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "download/package_digest.h"

namespace Utils {
class Thread;
}

// The receiving end of a transfer: the bytes libcurl hands over are copied
// into a few fixed blocks, and a thread of the sink's own writes each full
// block to the part file and hashes what reached it. Receiving then costs a
// copy, and the disk and the digest keep pace on the second core; memory
// stays at the blocks whatever the package's size.
//
// `file` and `digest` (null: nothing is hashed) stay the caller's, but only
// the sink touches them until Finish returns. One thread at a time calls
// Write and Finish. When no thread can be had, Write writes and hashes in
// place.
class PartFileSink {
 public:
  PartFileSink(FILE* file, Md5Stream* digest);
  // Finishes, for a caller that did not.
  ~PartFileSink();
  PartFileSink(const PartFileSink&) = delete;
  PartFileSink& operator=(const PartFileSink&) = delete;

  // Takes `size` bytes; false once an earlier block could not be written
  // whole (the transfer should stop: later bytes would leave a hole).
  bool Write(const char* data, size_t size);
  // Writes what is held, waits for the writer and flushes the file; true when
  // every byte given reached it. The digest covers exactly the bytes written,
  // also after a failure. Later calls return the same.
  bool Finish();
  // Bytes taken by Write that never reached the file (a failed write); known
  // once Finish returned.
  int64_t Unwritten() const { return m_Taken - m_Stored; }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
  };

  // Writes and hashes one block; false when the file took less than all.
  bool Store(const Block& block);
  // Hands the filling block to the writer and takes a free one, waiting for
  // it when all are queued.
  void Hand();
  void WriterLoop();

  FILE* m_File;
  Md5Stream* m_Digest;
  int64_t m_Taken = 0;   // by Write
  int64_t m_Stored = 0;  // by Store
  std::vector<Block> m_Blocks;
  // Ring of block indexes: m_Queued blocks from m_Next wait for the writer;
  // the writer owns m_Next while it stores it. The receiver fills m_Filling.
  size_t m_Filling = 0;
  size_t m_Next = 0;
  size_t m_Queued = 0;
  bool m_Closing = false;
  // Set by the writer, read by the receiver between blocks.
  std::atomic<bool> m_Failed{false};
  bool m_Finished = false;
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::unique_ptr<Utils::Thread> m_Writer;
};
