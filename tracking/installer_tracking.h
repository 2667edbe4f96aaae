#pragma once

// The installer's usage-tracking calls. Every call first checks
// InstallerConfig.IsEnableAppBeacon and does nothing when tracking is off or
// no tracker exists; none of them throws. Callable from the UI thread, the
// downloader threads and the crash filter.
//
// Layers below tracking never call these: the executable calls them itself
// and hands the lower layers receivers that do (app/tracking_reports.h).

#include <map>
#include <string>

// Extra event properties; only the key "AB" (the A/B group) is looked at.
using TrackingExtraProperties = std::map<std::wstring, std::wstring>;

// Creates the process-wide tracker from InstallerConfig (start-up, before the
// command line is applied).
void StartTracking();
// Releases the tracker, which sends what it still holds (end of the run).
void StopTracking();

void TrackTaskEvent(const wchar_t* name, const wchar_t* reason, float elapsed, TrackingExtraProperties extra);
void TrackClickEvent(const wchar_t* name, TrackingExtraProperties extra);
void TrackViewEvent(TrackingExtraProperties extra);
// The crash filter's report: the task event `taskName` (like TrackTaskEvent
// with no reason and elapsed 0) and the crash report "崩溃", written for the
// next run to send. Bounded work for a process about to end: nothing is
// sent, no lock is waited for beyond a short try, the tracker is not
// released.
void TrackCrashEvent(const wchar_t* taskName, TrackingExtraProperties extra);
