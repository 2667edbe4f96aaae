/*
 * Post heap-allocates each record, files it under its own address and posts that address. If the
 * post fails, it removes the entry, which frees the record. Take hands out only an address that is
 * still filed and removes it, so a record is delivered at most once and a foreign lParam gets
 * null.
 */
#include "ui/pipeline_event.h"

#include <utility>

#include "ui/main_wnd_constants.h"

bool PipelineEventMailbox::Post(HWND window, PipelineEventRecord record) {
  auto posted = std::make_unique<PipelineEventRecord>(std::move(record));
  const PipelineEventRecord* key = posted.get();
  ::AcquireSRWLockExclusive(&m_Lock);
  // The record is filed before the message is posted, because the UI thread may call Take as soon
  // as the message is queued.
  m_Posted.emplace(key, std::move(posted));
  ::ReleaseSRWLockExclusive(&m_Lock);
  if (::PostMessageW(window, MainWndNames::kMsgPipelineEvent, 0, reinterpret_cast<LPARAM>(key))) return true;
  ::AcquireSRWLockExclusive(&m_Lock);
  m_Posted.erase(key);
  ::ReleaseSRWLockExclusive(&m_Lock);
  return false;
}

std::unique_ptr<PipelineEventRecord> PipelineEventMailbox::Take(LPARAM lParam) {
  std::unique_ptr<PipelineEventRecord> taken;
  ::AcquireSRWLockExclusive(&m_Lock);
  const auto found = m_Posted.find(reinterpret_cast<const PipelineEventRecord*>(lParam));
  if (found != m_Posted.end()) {
    taken = std::move(found->second);
    m_Posted.erase(found);
  }
  ::ReleaseSRWLockExclusive(&m_Lock);
  return taken;
}

DownloadCallback MakePipelineListener(HWND window, std::shared_ptr<PipelineEventMailbox> mailbox) {
  return [window, mailbox = std::move(mailbox)](int32_t code, double value, const wchar_t* text) {
    // A null text arrives as an empty string.
    mailbox->Post(window, PipelineEventRecord{code, value, text ? std::wstring(text) : std::wstring()});
  };
}
