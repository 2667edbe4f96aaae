/*
 * Every public call first checks the held implementation, so a wrapper built with an empty pointer
 * acts as a tracker that does nothing. The track methods hand a lambda to Guarded, which runs it
 * against the implementation and turns any exception into at most one printed line.
 * keepCrashForNextRun has its own silent guard, while setLocale and getPrimaryDistinctId forward
 * without a try block. The destructor is the only place that calls shutdown.
 */
#include "tracking/beacon_tracker_wrapper.h"

#include <cstdio>

namespace volen {
namespace beacon {

BeaconTrackerWrapper::BeaconTrackerWrapper(std::shared_ptr<BeaconTrackerImpl> impl) : m_Impl(std::move(impl)) {}

BeaconTrackerWrapper::~BeaconTrackerWrapper() {
  if (!m_Impl) return;
  try {
    // shutdown runs before the reference is dropped; an exception from it is discarded so that
    // destruction still completes and reset still happens.
    m_Impl->shutdown();
  } catch (...) {
  }
  // Drops only this wrapper's share; another holder of the same implementation keeps that object
  // alive.
  m_Impl.reset();
}

template <typename Call>
void BeaconTrackerWrapper::Guarded(const char* operation, Call call) {
  if (!m_Impl) return;
  try {
    // The lambdas capture their arguments by reference, which holds because the call runs here,
    // before Guarded returns.
    call(*m_Impl);
  } catch (...) {
    // Wrapped in its own try so that a throw from the logger query or the print cannot leave the
    // catch handler and reach the caller.
    try {
      if (m_Impl->getLogger()) {
        std::fprintf(stdout, "Failed to %s\n", operation);
        // Flushed at once so the line reaches the output even if the process ends soon after.
        std::fflush(stdout);
      }
    } catch (...) {
    }
  }
}

bool BeaconTrackerWrapper::keepCrashForNextRun(const VlEventTask& task, const VlContextProperties& context,
                                               const std::string& reason) {
  try {
    // False both for a missing implementation and when the implementation throws, so a caller
    // cannot tell either case from a plain refusal.
    return m_Impl && m_Impl->keepCrashForNextRun(task, context, reason);
  } catch (...) {
    return false;
  }
}

void BeaconTrackerWrapper::trackActivity(const VlContextProperties& context) {
  Guarded("trackActivity", [&](BeaconTrackerImpl& impl) { impl.trackActivity(context); });
}
void BeaconTrackerWrapper::trackLaunch(const VlContextProperties& context) {
  Guarded("trackLaunch", [&](BeaconTrackerImpl& impl) { impl.trackLaunch(context); });
}
void BeaconTrackerWrapper::trackLogin(const VlEventLogin& login, bool success, const std::string& reason,
                                      const VlContextProperties& context) {
  Guarded("trackLogin", [&](BeaconTrackerImpl& impl) { impl.trackLogin(login, success, reason, context); });
}
void BeaconTrackerWrapper::trackClick(const VlEventClick& event, const VlContextProperties& context) {
  Guarded("trackClick", [&](BeaconTrackerImpl& impl) { impl.trackClick(event, context); });
}
void BeaconTrackerWrapper::trackView(const VlEventView& event, const VlContextProperties& context) {
  Guarded("trackView", [&](BeaconTrackerImpl& impl) { impl.trackView(event, context); });
}
void BeaconTrackerWrapper::trackCashier(const VlEventCashier& event, const VlContextProperties& context) {
  Guarded("trackCashier", [&](BeaconTrackerImpl& impl) { impl.trackCashier(event, context); });
}
void BeaconTrackerWrapper::trackShare(const VlEventShare& event, const VlContextProperties& context) {
  Guarded("trackShare", [&](BeaconTrackerImpl& impl) { impl.trackShare(event, context); });
}
void BeaconTrackerWrapper::trackTask(const VlEventTask& event, const VlContextProperties& context) {
  Guarded("trackTask", [&](BeaconTrackerImpl& impl) { impl.trackTask(event, context); });
}
void BeaconTrackerWrapper::trackFile(const VlEventFile& event, const VlContextProperties& context) {
  Guarded("trackFile", [&](BeaconTrackerImpl& impl) { impl.trackFile(event, context); });
}
void BeaconTrackerWrapper::trackOrder(const VlEventOrder& event, const VlContextProperties& context) {
  Guarded("trackOrder", [&](BeaconTrackerImpl& impl) { impl.trackOrder(event, context); });
}
void BeaconTrackerWrapper::trackPayment(const VlEventPayment& event, const VlContextProperties& context) {
  Guarded("trackPayment", [&](BeaconTrackerImpl& impl) { impl.trackPayment(event, context); });
}
void BeaconTrackerWrapper::trackUninstall(const std::string& reason, const VlContextProperties& context) {
  Guarded("trackUninstall", [&](BeaconTrackerImpl& impl) { impl.trackUninstall(reason, context); });
}
void BeaconTrackerWrapper::trackCrash(const std::string& reason) {
  Guarded("trackCrash", [&](BeaconTrackerImpl& impl) { impl.trackCrash(reason); });
}
void BeaconTrackerWrapper::trackUpdate(const VlEventUpdate& event, const VlContextProperties& context) {
  Guarded("trackUpdate", [&](BeaconTrackerImpl& impl) { impl.trackUpdate(event, context); });
}
void BeaconTrackerWrapper::trackAppOpenNotification(const VlAppOpenNotification* notification,
                                                    const VlContextProperties& context) {
  Guarded("trackAppOpenNotification",
          [&](BeaconTrackerImpl& impl) { impl.trackAppOpenNotification(notification, context); });
}

void BeaconTrackerWrapper::setLocale(const std::string& locale) {
  // Not routed through Guarded: an exception from the implementation reaches the caller.
  if (m_Impl) m_Impl->setLocale(locale);
}

std::string BeaconTrackerWrapper::getPrimaryDistinctId() {
  // An empty id when no implementation is held; exceptions are not caught here.
  return m_Impl ? m_Impl->getPrimaryDistinctId() : std::string();
}

// Always null, whatever logger the implementation holds, so callers of the facade never reach the
// log through it.
TrackLogger* BeaconTrackerWrapper::getLogger() { return nullptr; }

}  // namespace beacon
}  // namespace volen
