#pragma once

#include <string>

// Points the lower layers' reports at the tracking calls. The layers below the
// executable never call tracking themselves; they report to whatever receiver
// the executable hands them here. Called once by start-up on the UI thread,
// before any downloader exists.
void ConnectTrackingReports();

// The receivers the executable hands the installation run (RunServices) and
// the main window (MainWndServices): each event with its A/B group.
void TrackRunTask(const std::wstring& name, const std::wstring& reason, float elapsed, const std::wstring& ab);
void TrackWindowClick(const std::wstring& name, const std::wstring& ab);
void TrackWindowView(const std::wstring& ab);
