#pragma once

// The pipeline's reports on their way from its workers to the thread that
// owns the run (the main window's UI thread, or the unattended run's start-up
// thread). The listener copies each callback call into a PipelineEventRecord
// and queues it here, in order; the owner takes the records one at a time
// and hands each to InstallationRun::Handle.
//
// How the owner learns that a record waits is its own: the main window gives
// a signal that posts the record's address as window message 2024 and takes
// the record a message names (any process can post that message with any
// number in it, so only a record this queue holds, and only once, is ever
// taken); the unattended run, which has no window, waits for the next record.
// Records never taken are freed with the queue.
//
// Push and the signal run on the pipeline's workers; Take and WaitNext on
// the owner's thread.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "download/downloader.h"

// One report of the pipeline: a copy of the callback's arguments.
struct PipelineEventRecord {
  std::int32_t Code = 0;
  double Value = 0.0;
  std::wstring Text;
};

class PipelineEventQueue {
 public:
  // Tells the owner that `record` is queued; false when the owner can no
  // longer take it (its window is gone), and the record is dropped. Called
  // on the reporting worker, outside the queue's lock.
  using Signal = std::function<bool(const PipelineEventRecord* record)>;

  explicit PipelineEventQueue(Signal signal = {}) : m_Signal(std::move(signal)) {}
  PipelineEventQueue(const PipelineEventQueue&) = delete;
  PipelineEventQueue& operator=(const PipelineEventQueue&) = delete;

  // Queues `record` and signals the owner. Any thread.
  void Push(PipelineEventRecord record);
  // The record `posted` names, when it is queued; otherwise null (nothing is
  // read through `posted`). Owner's thread.
  std::unique_ptr<PipelineEventRecord> Take(const void* posted);
  // The oldest record, once there is one. Owner's thread.
  std::unique_ptr<PipelineEventRecord> WaitNext();

 private:
  std::unique_ptr<PipelineEventRecord> Remove(const void* record);

  const Signal m_Signal;
  SRWLOCK m_Lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_Queued = CONDITION_VARIABLE_INIT;
  std::deque<std::unique_ptr<PipelineEventRecord>> m_Records;
};

// The pipeline's listener: queues a copy of each report in `queue`, which it
// keeps alive (a worker may still report while the owner goes). Any thread;
// it touches nothing but the queue and what the queue's signal does.
DownloadCallback MakePipelineListener(std::shared_ptr<PipelineEventQueue> queue);
