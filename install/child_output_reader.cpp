#include "install/child_output_reader.h"

bool ChildOutputReader::DrainErrors() {
  if (!m_ErrorPipe) return false;
  DWORD available = 0;
  if (!::PeekNamedPipe(m_ErrorPipe, nullptr, 0, nullptr, &available, nullptr)) {
    m_ErrorPipe = nullptr;
    return false;
  }
  if (available == 0) return false;
  char buffer[4096];
  DWORD read = 0;
  return ::ReadFile(m_ErrorPipe, buffer, sizeof(buffer), &read, nullptr) && read > 0;
}

bool ChildOutputReader::Read(std::string& bytes) {
  for (;;) {
    // A child busy writing errors gets them read at once, without the pause.
    const bool drained = DrainErrors();
    DWORD available = 0;
    // Fails once every writer has closed its end.
    if (!::PeekNamedPipe(m_Pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) {
      // Returns at once with what is there (at most kReadSize bytes).
      char buffer[kReadSize];
      DWORD read = 0;
      if (!::ReadFile(m_Pipe, buffer, kReadSize, &read, nullptr)) return false;
      if (read == 0) continue;
      bytes.assign(buffer, read);
      return true;
    }
    if (m_ChildEnded) return false;
    if (drained) continue;
    // A blocking read would also wait for whatever inherited the pipe from
    // the child; waiting on the child itself, with a look at the pipe now
    // and then, ends with the child. A failed wait counts as the end.
    m_ChildEnded = ::WaitForSingleObject(m_Process, kPollMilliseconds) != WAIT_TIMEOUT;
  }
}
