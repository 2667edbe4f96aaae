#include "base/process_clock.h"

#include <windows.h>

#include "base/debug_log.h"

namespace {

int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

int64_t MillisecondsSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  ::GetSystemTimeAsFileTime(&now);
  return (Ticks(now) - Ticks(created)) / 10000;
}

void LogStartupStep(const wchar_t* tag, const wchar_t* step, int64_t atMs) {
  if (atMs < 0) atMs = MillisecondsSinceProcessStart();
  LOG_LINE(tag, L"%s at %I64d ms after the process started\r\n", step, static_cast<long long>(atMs));
}
