#include "collect/record_store.h"

#include <algorithm>
#include <exception>
#include <set>

#include "collect/bounded_lock.h"
#include "collect/diagnostics.h"
#include "collect/protocol.h"
#include "collect/staging_file.h"

namespace beacon_analytics {

RecordStore::RecordStore(std::string stagingPath, std::unique_ptr<BatchSender> uploader)
    : m_StagingPath(std::move(stagingPath)), m_Capacity(protocol::kQueueCapacity), m_Uploader(std::move(uploader)) {}

void RecordStore::Add(std::string record) {
  std::lock_guard<std::mutex> hold(m_QueueLock);
  // On disk as soon as it is staged, in whole lines: a process killed from
  // here on leaves it to the next run.
  staging_file::AppendRecords(m_StagingPath, {record});
  m_Queue.push_back(std::move(record));
  while (m_Queue.size() > static_cast<size_t>(m_Capacity)) m_Queue.pop_front();
}

void RecordStore::Load() {
  std::lock_guard<std::mutex> hold(m_QueueLock);
  LoadLocked();
}

void RecordStore::LoadLocked() {
  if (!m_NeedLoad) return;
  // What this run staged so far was appended to the file already: the
  // file's records are the earlier runs' followed by those. The file is
  // not emptied: a record leaves it only once its batch was accepted.
  std::deque<std::string> fromFile = staging_file::ReadLastRecords(m_StagingPath, static_cast<size_t>(m_Capacity));
  const std::set<std::string> inFile(fromFile.begin(), fromFile.end());
  for (std::string& record : m_Queue) {
    // One the file could not take (refused, or written by another process
    // meanwhile) stays after the file's.
    if (inFile.count(record) == 0) fromFile.push_back(std::move(record));
  }
  while (fromFile.size() > static_cast<size_t>(m_Capacity)) fromFile.pop_front();
  m_Queue = std::move(fromFile);
  staging_file::WriteRecords(m_StagingPath, m_Queue);
  m_NeedLoad = false;
}

void RecordStore::Save() {
  std::lock_guard<std::mutex> hold(m_QueueLock);
  staging_file::WriteRecords(m_StagingPath, m_Queue);
}

void RecordStore::PutBack(const std::deque<std::string>& batch) {
  std::lock_guard<std::mutex> hold(m_QueueLock);
  const int64_t room = static_cast<int64_t>(m_Capacity) - static_cast<int64_t>(m_Queue.size());
  if (room <= 0) return;
  // When records arrived meanwhile and not all fit, the batch's oldest go.
  const size_t keep = std::min(static_cast<size_t>(room), batch.size());
  m_Queue.insert(m_Queue.begin(), batch.end() - static_cast<std::ptrdiff_t>(keep), batch.end());
}

bool RecordStore::FlushBatch() {
  Load();
  std::lock_guard<std::mutex> flushing(m_FlushLock);
  return FlushBatchLocked();
}

bool RecordStore::FlushBatchLocked() {
  std::deque<std::string> batch;
  {
    std::lock_guard<std::mutex> hold(m_QueueLock);
    if (m_Closed) return false;
    const size_t count = std::min(m_Queue.size(), protocol::kBatchSize);
    if (count == 0) return true;
    batch.assign(m_Queue.begin(), m_Queue.begin() + static_cast<std::ptrdiff_t>(count));
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + static_cast<std::ptrdiff_t>(count));
  }
  bool ok = false;
  try {
    std::string text = "[";
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i > 0) text += ',';
      text += batch[i];
    }
    text += ']';
    ok = m_Uploader->Send(text);
  } catch (const std::exception& e) {
    diagnostics::WriteErrorLine(std::string("Exception when flush failed: (") + e.what() + ") ");
    ok = false;
  }
  if (ok) {
    // Accepted: the file loses the batch before anything else is sent, so
    // that no later run sends it again. (A process killed between the
    // answer and this write sends it once more: that answer was lost.)
    std::lock_guard<std::mutex> hold(m_QueueLock);
    staging_file::WriteRecords(m_StagingPath, m_Queue);
  } else {
    PutBack(batch);
  }
  return ok;
}

bool RecordStore::FlushAll() {
  Load();
  // The emptiness check waits for another thread's batch on the wire: an
  // empty queue means nothing is staged only once that batch has been
  // accepted, and a refused one is back in front to be sent here.
  std::lock_guard<std::mutex> flushing(m_FlushLock);
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(m_QueueLock);
      if (m_Closed) return false;
      if (m_Queue.empty()) return true;
    }
    if (!FlushBatchLocked()) return false;
  }
}

void RecordStore::Close() {
  std::lock_guard<std::mutex> flushing(m_FlushLock);
  std::lock_guard<std::mutex> hold(m_QueueLock);
  LoadLocked();
  staging_file::WriteRecords(m_StagingPath, m_Queue);
  m_Closed = true;
}

void RecordStore::KeepForNextRun(const std::deque<std::string>& records) {
  // Everything staged is in the file already (added as it was staged, a
  // batch on the wire kept until accepted): the crash's own records go after
  // it. The queue lock is only tried for a short while; the file takes the
  // records in any case.
  std::unique_lock<std::mutex> queue(m_QueueLock, std::defer_lock);
  TryLockFor(queue, kCrashLockWait);
  staging_file::AppendRecords(m_StagingPath, records);
}

std::deque<std::string> RecordStore::StagedRecords() const {
  std::lock_guard<std::mutex> hold(m_QueueLock);
  return m_Queue;
}

}  // namespace beacon_analytics
