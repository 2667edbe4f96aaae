#include "app/crash_filter.h"

#include "settings/product_profile.h"
#include "tracking/installer_tracking.h"

LONG WINAPI CrashFilter(EXCEPTION_POINTERS*) {
  // The faulting thread may hold any lock (a sender inside libcurl, a record
  // being built), and other threads may wait for the network: the report is
  // written for the next run to send, and nothing here waits for either.
  TrackCrashEvent(L"崩溃退出", {{L"AB", Profile::kAbValue}});
  return EXCEPTION_CONTINUE_SEARCH;
}
