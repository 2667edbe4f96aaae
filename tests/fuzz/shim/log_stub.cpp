// The diagnostic log is no parser of outside input: in the fuzz build its
// lines are formatted nowhere and go nowhere. (The product's log writer
// formats with the msvcrt wide printf family, which has no native twin.)
#include "base/debug_log.h"

LogLineStamp CurrentLogLineStamp() { return LogLineStamp{1, 1, 2026, 1, 1, 0, 0, 0, 0}; }
void DebugLog(const wchar_t*, ...) {}
DebugLogSink SetDebugLogSink(DebugLogSink sink) { return sink; }
bool SetDebugLogFile(const std::wstring&) { return false; }
