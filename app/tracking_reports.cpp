#include "app/tracking_reports.h"

#include <string>

#include "download/length_probe_report.h"
#include "tracking/installer_tracking.h"

namespace {

// On a downloader's worker; the tracking call neither throws nor blocks on
// the network.
void TrackLengthProbeFailure(const std::wstring& reason) {
  TrackTaskEvent(L"下载失败原因", reason.c_str(), 0.0f, {{L"AB", L"IN"}});
}

}  // namespace

void ConnectTrackingReports() { SetLengthProbeReporter(&TrackLengthProbeFailure); }
