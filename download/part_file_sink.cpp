/*
 * Bytes from Write are copied into the filling block, and Hand passes each full block to the
 * writer thread, which stores blocks in ring order from m_Next, writing and hashing each one.
 * Finish queues the partial last block, sets m_Closing, joins the writer and flushes the file.
 * Without a writer, Hand and Finish store blocks in place. After any short write, m_Failed stops
 * both storing and taking bytes.
 */
#include "download/part_file_sink.h"

#include <algorithm>
#include <cstring>

#include "base/thread.h"

namespace {

// Three blocks of one libcurl receive buffer each: the writer can fall two
// blocks behind before the receiver waits.
constexpr size_t kBlockCount = 3;
constexpr size_t kBlockBytes = 1024 * 1024;

}  // namespace

PartFileSink::PartFileSink(FILE* file, Md5Stream* digest)
    : m_File(file), m_Digest(digest), m_Blocks(kBlockCount) {
  // Memory is fixed at kBlockCount times kBlockBytes, three MiB, whatever the package size.
  for (Block& block : m_Blocks) block.bytes.reset(new char[kBlockBytes]);
  m_Writer = std::make_unique<Utils::Thread>(this, ThreadNames::kWorker, [this](void*) -> std::uint32_t {
    WriterLoop();
    return 0;
  });
  // If the thread cannot start, m_Writer is null and Hand stores blocks on the caller's thread.
  if (!m_Writer->Start()) m_Writer.reset();
}

PartFileSink::~PartFileSink() { Finish(); }

bool PartFileSink::Store(const Block& block) {
  const size_t written = fwrite(block.bytes.get(), 1, block.used, m_File);
  // Only the bytes that reached the file are hashed, so the digest matches the file even after a
  // short write.
  if (m_Digest) m_Digest->Append(block.bytes.get(), written);
  m_Stored += static_cast<int64_t>(written);
  return written == block.used;
}

bool PartFileSink::Write(const char* data, size_t size) {
  while (size > 0 && !m_Failed) {
    Block& block = m_Blocks[m_Filling];
    const size_t taken = std::min(size, kBlockBytes - block.used);
    memcpy(block.bytes.get() + block.used, data, taken);
    block.used += taken;
    m_Taken += static_cast<int64_t>(taken);
    data += taken;
    size -= taken;
    if (block.used == kBlockBytes) Hand();
  }
  return !m_Failed;
}

void PartFileSink::Hand() {
  if (!m_Writer) {
    m_Failed = !Store(m_Blocks[m_Filling]);
    m_Blocks[m_Filling].used = 0;
    return;
  }
  std::unique_lock<std::mutex> hold(m_Lock);
  ++m_Queued;
  m_Changed.notify_all();
  m_Changed.wait(hold, [this] { return m_Queued < m_Blocks.size(); });
  // The free block follows the queued ones: with m_Next 1 and m_Queued 2, (1 + 2) % 3 gives block
  // 0.
  m_Filling = (m_Next + m_Queued) % m_Blocks.size();
  m_Blocks[m_Filling].used = 0;
}

void PartFileSink::WriterLoop() {
  std::unique_lock<std::mutex> hold(m_Lock);
  for (;;) {
    m_Changed.wait(hold, [this] { return m_Queued > 0 || m_Closing; });
    // Queued blocks are drained before closing ends the loop.
    if (m_Queued == 0) return;
    const Block& block = m_Blocks[m_Next];
    const bool failed = m_Failed;
    hold.unlock();
    // After a short write every later byte would land in the wrong place.
    const bool stored = !failed && Store(block);
    hold.lock();
    if (!stored) m_Failed = true;
    m_Next = (m_Next + 1) % m_Blocks.size();
    --m_Queued;
    m_Changed.notify_all();
  }
}

bool PartFileSink::Finish() {
  if (m_Finished) return !m_Failed;
  m_Finished = true;
  Block& last = m_Blocks[m_Filling];
  if (m_Writer) {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      // The partial block is queued before m_Closing is set, so the writer stores it before it
      // exits.
      if (last.used > 0) ++m_Queued;
      m_Closing = true;
      m_Changed.notify_all();
    }
    m_Writer->Join();
    m_Writer.reset();
  } else if (last.used > 0 && !m_Failed) {
    m_Failed = !Store(last);
  }
  // fflush surfaces errors that buffered writes can hide.
  if (m_File && fflush(m_File) != 0) m_Failed = true;
  return !m_Failed;
}
