#include "base/process_clock.h"

#include <windows.h>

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
