#pragma once

#include <cstdint>

// Milliseconds since the system created this process (its creation time as
// GetProcessTimes reports it); -1 when the system does not say. The
// start-up benchmark compares the installer's first paint with a bare
// program's on this clock, so the loader's work counts for both alike.
int64_t MillisecondsSinceProcessStart();

// Writes "<tag>: <step> at N ms after the process started" to the diagnostic
// log; atMs is the reading when the step happened, or -1 for now (steps that
// ran before the log file was named are written afterwards with their own
// reading). The start-up benchmark reads these lines to show where the time
// before the first paint goes.
void LogStartupStep(const wchar_t* tag, const wchar_t* step, int64_t atMs = -1);
