#include "ui/pipeline_event.h"

#include <memory>

#include "ui/main_wnd_constants.h"

bool PostPipelineEvent(HWND window, PipelineEventRecord record) {
  auto posted = std::make_unique<PipelineEventRecord>(std::move(record));
  if (!::PostMessageW(window, MainWndNames::kMsgPipelineEvent, 0, reinterpret_cast<LPARAM>(posted.get())))
    return false;
  posted.release();  // the receiving window deletes it
  return true;
}

DownloadCallback MakePipelineListener(HWND window) {
  return [window](int32_t code, double value, const wchar_t* text) {
    PostPipelineEvent(window, PipelineEventRecord{code, value, text ? std::wstring(text) : std::wstring()});
  };
}
