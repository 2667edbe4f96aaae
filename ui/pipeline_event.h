#pragma once
// One report of the download-and-install pipeline on its way from a worker
// thread to the main window: a heap copy of the callback's arguments posted
// as the lParam of MainWndNames::kMsgPipelineEvent.
//
// Any process can post that message with any lParam, so the window takes a
// record only from the mailbox that posted it: the mailbox keeps every record
// it posted until the window has taken it (once), and frees what was never
// taken when it goes. Post runs on the pipeline's workers, Take on the UI
// thread.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "download/downloader.h"

struct PipelineEventRecord {
  int32_t Code = 0;
  double Value = 0.0;
  std::wstring Text;
};

class PipelineEventMailbox {
 public:
  PipelineEventMailbox() = default;
  PipelineEventMailbox(const PipelineEventMailbox&) = delete;
  PipelineEventMailbox& operator=(const PipelineEventMailbox&) = delete;

  // Posts `record` to `window`; false (and the record freed) when the window
  // is gone. Any thread.
  bool Post(HWND window, PipelineEventRecord record);
  // The record a message's lParam names, when this mailbox posted it and it
  // has not been taken yet; otherwise null. UI thread.
  std::unique_ptr<PipelineEventRecord> Take(LPARAM lParam);

 private:
  SRWLOCK m_Lock = SRWLOCK_INIT;
  std::unordered_map<const PipelineEventRecord*, std::unique_ptr<PipelineEventRecord>> m_Posted;
};

// The pipeline's listener for `window`: copies each report and posts it
// through `mailbox`, which it keeps alive. Callable on any thread; it touches
// nothing but the mailbox and the message queue.
DownloadCallback MakePipelineListener(HWND window, std::shared_ptr<PipelineEventMailbox> mailbox);
