#pragma once

// Points the lower layers' reports at the tracking calls. The layers below the
// executable never call tracking themselves; they report to whatever receiver
// the executable hands them here. Called once by start-up on the UI thread,
// before any downloader exists.
void ConnectTrackingReports();
