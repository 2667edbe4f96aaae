#pragma once

#include <cstdint>

// Milliseconds since the system created this process (its creation time as
// GetProcessTimes reports it); -1 when the system does not say. The
// start-up benchmark compares the installer's first paint with a bare
// program's on this clock, so the loader's work counts for both alike.
int64_t MillisecondsSinceProcessStart();
