/*
 * Adapts the tracking calls into the receivers handed to the lower layers, the installation run
 * and the window, each tagging its event with the A/B group under the key AB.
 */
#include "app/tracking_reports.h"

#include "download/length_probe_report.h"
#include "settings/product_profile.h"
#include "tracking/installer_tracking.h"

namespace {

constexpr wchar_t kAbKey[] = L"AB";

// On a downloader's worker; the tracking call neither throws nor blocks on
// the network.
void TrackLengthProbeFailure(const std::wstring& reason) {
  // The probe reporter is given no group, so the profile's fixed value is sent.
  TrackTaskEvent(L"下载失败原因", reason.c_str(), 0.0f, {{kAbKey, Profile::kAbValue}});
}

}  // namespace

void ConnectTrackingReports() { SetLengthProbeReporter(&TrackLengthProbeFailure); }

void TrackRunTask(const std::wstring& name, const std::wstring& reason, float elapsed, const std::wstring& ab) {
  TrackTaskEvent(name.c_str(), reason.c_str(), elapsed, {{kAbKey, ab}});
}

void TrackWindowClick(const std::wstring& name, const std::wstring& ab) {
  TrackClickEvent(name.c_str(), {{kAbKey, ab}});
}

void TrackWindowView(const std::wstring& ab) { TrackViewEvent({{kAbKey, ab}}); }
