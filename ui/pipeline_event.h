#pragma once
// One report of the download-and-install pipeline on its way from a worker
// thread to the main window: a heap copy of the callback's arguments posted
// as the lParam of MainWndNames::kMsgPipelineEvent. The window that handles
// the message owns the record and deletes it.

#include <windows.h>

#include <cstdint>
#include <string>

#include "download/downloader.h"

struct PipelineEventRecord {
  int32_t Code = 0;
  double Value = 0.0;
  std::wstring Text;
};

// Posts `record` to `window` as a pipeline report; the record is deleted
// here when the window is gone and nobody will receive it.
bool PostPipelineEvent(HWND window, PipelineEventRecord record);

// The pipeline's listener for `window`: copies each report and posts it.
// Callable on any thread; it touches nothing but the message queue.
DownloadCallback MakePipelineListener(HWND window);
