/*
 * Carries reports from worker threads to one owning thread: Push queues a heap record under an SRW
 * lock, wakes WaitNext and signals the record's address, and Take or WaitNext removes it, so each
 * record is handed out at most once.
 */
#include "install/pipeline_event_queue.h"

#include <algorithm>
#include <utility>

void PipelineEventQueue::Push(PipelineEventRecord record) {
  auto queued = std::make_unique<PipelineEventRecord>(std::move(record));
  const PipelineEventRecord* key = queued.get();
  ::AcquireSRWLockExclusive(&m_Lock);
  m_Records.push_back(std::move(queued));
  ::ReleaseSRWLockExclusive(&m_Lock);
  ::WakeConditionVariable(&m_Queued);
  // When the signal fails, the record is removed again, so a record no message will ever name is
  // not kept.
  if (m_Signal && !m_Signal(key)) Remove(key);
}

std::unique_ptr<PipelineEventRecord> PipelineEventQueue::Take(const void* posted) { return Remove(posted); }

// Compares addresses only and never reads through `record`, so a stray number in a message finds
// nothing and yields null.
std::unique_ptr<PipelineEventRecord> PipelineEventQueue::Remove(const void* record) {
  std::unique_ptr<PipelineEventRecord> taken;
  ::AcquireSRWLockExclusive(&m_Lock);
  // Messages arrive in posting order: the record is nearly always the first.
  const auto found = std::find_if(m_Records.begin(), m_Records.end(),
                                  [record](const std::unique_ptr<PipelineEventRecord>& queued) {
                                    return queued.get() == record;
                                  });
  if (found != m_Records.end()) {
    taken = std::move(*found);
    m_Records.erase(found);
  }
  ::ReleaseSRWLockExclusive(&m_Lock);
  return taken;
}

std::unique_ptr<PipelineEventRecord> PipelineEventQueue::WaitNext() {
  ::AcquireSRWLockExclusive(&m_Lock);
  while (m_Records.empty()) ::SleepConditionVariableSRW(&m_Queued, &m_Lock, INFINITE, 0);
  std::unique_ptr<PipelineEventRecord> next = std::move(m_Records.front());
  m_Records.pop_front();
  ::ReleaseSRWLockExclusive(&m_Lock);
  return next;
}

DownloadCallback MakePipelineListener(std::shared_ptr<PipelineEventQueue> queue) {
  return [queue = std::move(queue)](std::int32_t code, double value, const wchar_t* text) {
    // A null text becomes an empty string, so each record owns its copy.
    queue->Push(PipelineEventRecord{code, value, text ? std::wstring(text) : std::wstring()});
  };
}
