// The builders of the product-lifecycle events: activity, launch, login,
// click, view, task, file, uninstall, crash and update.
#include "collect/sdk.h"
#include "tracking/beacon_tracker_impl.h"
#include "tracking/native_user_tracker.h"
#include "tracking/property_helpers.h"
#include "tracking/system_facts.h"
#include "tracking/property_keys.h"
#include "tracking/tracking_constants.h"
#include "tracking/vl_enum_text.h"
#include "tracking/vl_exception.h"

namespace volen {
namespace beacon {

namespace {

using beacon_analytics::PropertiesNode;
using beacon_analytics::Sdk;

// Builds the VlException the builders throw for a bad record, tagged with the impl source, the
// calling function's name and the fixed number each caller passes. The throw comes before any Sdk
// call, so a rejected record tracks nothing.
VlException ImplError(const char* function, int line, const char* message) {
  return VlException(texts::kSourceImpl, function, line, message);
}

// Results that a task or file event reports; "Unknown" and values outside
// the table are left out.
void SetOutcome(PropertiesNode& properties, const char* key, const std::shared_ptr<VlResult>& result) {
  // A null result pointer also leaves the key unset. The range test relies on the enumerators from
  // Success to Fail being contiguous.
  if (result && *result >= Success && *result <= Fail) properties.SetString(key, toString(*result));
}

}  // namespace

// Sends the activity event through TrackInstallation rather than Track. The OS version is read
// once and reused for the user agent, the preset OS version and the native follow-up.
void BeaconTrackerImpl::trackActivity(const VlContextProperties& context) {
  PropertiesNode properties;
  copyContextProperties(KindActivity, properties, context);
  SetIfNotEmpty(properties, keys::kVlAppStore, m_AppStore);
  // The app name goes under two keys, the Vl app id and the preset app id. An empty name sets
  // neither.
  if (!m_AppName.empty()) {
    properties.SetString(keys::kVlAppId, m_AppName);
    properties.SetString(keys::kPresetAppId, m_AppName);
  }
  SetIfNotEmpty(properties, keys::kPresetAppVersion, m_AppVersion);
  properties.SetString(keys::kPresetIosInstallSource, texts::kInstallSource);
  const std::string osVersion = CurrentOsVersion();
  SetIfNotEmpty(properties, keys::kPresetUserAgent, UserAgentText(osVersion, IsOn64BitSystem()));
  SetFirstTime(properties);
  properties.SetString(keys::kPresetOs, texts::kOsName);
  properties.SetString(keys::kPresetOsVersion, osVersion);
  Sdk::TrackInstallation(texts::kEventActivity, properties);
  NativeUserTracker::activityFollowUp(osVersion, m_AppStore, m_AppName, m_AppVersion);
  // Raises the pending count so that the immediate delivery below finds it above zero; sendPending
  // does not flush while the count is zero.
  m_PendingCount.fetch_add(9);
  deliverAfterEvent(true);
}

void BeaconTrackerImpl::trackLaunch(const VlContextProperties& context) {
  PropertiesNode properties;
  copyContextProperties(KindLaunch, properties, context);
  Sdk::Track(texts::kEventLaunch, properties);
  // The visit-dates follow-up runs only for a known login id. Its 4 records are counted so the
  // immediate delivery flushes them.
  if (!m_State->loginId.empty()) {
    NativeUserTracker::visitDatesFollowUp();
    m_PendingCount.fetch_add(4);
  }
  deliverAfterEvent(true);
}

void BeaconTrackerImpl::trackLogin(const VlEventLogin& login, bool success, const std::string& reason,
                                   const VlContextProperties& context) {
  PropertiesNode properties;
  // The same user id fills both the user id and the login id keys.
  if (!login.userId.empty()) {
    properties.SetString(keys::kVlUserId, login.userId);
    properties.SetString(keys::kVlLoginId, login.userId);
  }
  properties.SetString(keys::kVlType, toString(login.userType));
  properties.SetString(keys::kVlResult, success ? "Success" : "Fail");
  SetIfNotEmpty(properties, keys::kVlReason, reason);
  // An anonymous login is tracked and delivered without the first-time flag and without touching
  // the identity or the state file.
  if (login.userId.empty()) {
    copyContextProperties(KindLogin, properties, context);
    Sdk::Track(texts::kEventLogin, properties);
    deliverAfterEvent(true);
    return;
  }
  SetFirstTime(properties);
  copyContextProperties(KindLogin, properties, context);
  Sdk::Track(texts::kEventLogin, properties);

  TrackerState& state = *m_State;
  // The VIP level is taken from every named login, even when the identity below is kept.
  state.vipLevel = login.vipLevel;
  // The identity switches only when none is held yet. A later login by another user keeps the
  // first login id and distinct id.
  if (!state.loggedIn || state.loginId.empty()) {
    Sdk::Login(login.userId);
    state.loggedIn = true;
    state.loginId = login.userId;
    state.distinctId = login.userId;
    Sdk::SetIdentity(login.userId, true);
    PropertiesNode userId;
    userId.SetString(keys::kVlUserId, login.userId);
    // Registering the user id as a super property makes every later event carry it.
    Sdk::RegisterSuperProperties(userId);
  }
  // An empty state path means init never resolved the paths, so there is no file to write.
  if (!state.statePath.empty()) SaveState(state);
  deliverAfterEvent(true);
}

void BeaconTrackerImpl::trackClick(const VlEventClick& event, const VlContextProperties& context) {
  // A nameless click throws before any property is built.
  if (event.name.empty()) throw ImplError("trackClick", 776, "vlEventClick.name is empty");
  PropertiesNode properties;
  properties.SetString(keys::kVlName, event.name);
  properties.SetString(keys::kVlClickType, toString(event.clickType));
  SetIfNotEmpty(properties, keys::kVlAname, event.aname);
  SetIfNotEmpty(properties, keys::kVlTitle, event.title);
  SetIfNotEmpty(properties, keys::kVlPosition, event.position);
  SetIfNotEmpty(properties, keys::kVlModule, event.module);
  SetIfNotEmpty(properties, keys::kVlTabName, event.tabName);
  SetIfGiven(properties, keys::kVlTabIndex, event.tabIndex);
  SetIfNotEmpty(properties, keys::kVlBannerName, event.bannerName);
  SetIfGiven(properties, keys::kVlBannerIndex, event.bannerIndex);
  SetFirstTime(properties);
  copyContextProperties(KindClick, properties, context);
  Sdk::Track(texts::kEventClick, properties);
  // deliverAfterEvent(false) adds one more, so each click raises the pending count by 2 and sends
  // nothing now.
  m_PendingCount.fetch_add(1);
  deliverAfterEvent(false);
}

void BeaconTrackerImpl::trackView(const VlEventView& event, const VlContextProperties& context) {
  if (event.name.empty()) throw ImplError("trackView", 865, "vlEventView.name is empty");
  PropertiesNode properties;
  properties.SetString(keys::kVlName, event.name);
  SetIfNotEmpty(properties, keys::kVlAname, event.aname);
  SetIfNotEmpty(properties, keys::kVlTitle, event.title);
  SetIfNotEmpty(properties, keys::kVlPosition, event.position);
  SetFirstTime(properties);
  copyContextProperties(KindView, properties, context);
  Sdk::Track(texts::kEventView, properties);
  m_PendingCount.fetch_add(1);
  deliverAfterEvent(false);
}

// Shared by trackTask and keepCrashForNextRun. The error names trackTask in both cases.
PropertiesNode BeaconTrackerImpl::taskProperties(const VlEventTask& event, const VlContextProperties& context) {
  if (event.name.empty()) throw ImplError("trackTask", 1016, "vlEventTask.name is empty");
  PropertiesNode properties;
  properties.SetString(keys::kVlTaskName, event.name);
  SetIfGiven(properties, keys::kVlTaskElapsed, event.elapsed);
  SetOutcome(properties, keys::kVlTaskResult, event.result);
  SetIfNotEmpty(properties, keys::kVlAname, event.aname);
  SetIfNotEmpty(properties, keys::kVlReason, event.reason);
  SetFirstTime(properties);
  copyContextProperties(KindTask, properties, context);
  return properties;
}

// An empty reason gives an empty property set. The crashed event is still recorded.
PropertiesNode BeaconTrackerImpl::crashProperties(const std::string& reason) {
  PropertiesNode properties;
  SetIfNotEmpty(properties, keys::kAppCrashedReason, reason);
  return properties;
}

// Deferred: the only count is the one deliverAfterEvent adds, so a task raises the pending count
// by 1.
void BeaconTrackerImpl::trackTask(const VlEventTask& event, const VlContextProperties& context) {
  Sdk::Track(texts::kEventTask, taskProperties(event, context));
  deliverAfterEvent(false);
}

void BeaconTrackerImpl::trackFile(const VlEventFile& event, const VlContextProperties& context) {
  // A file event is keyed by its aname; the name is optional here, unlike the click, view and task
  // builders.
  if (event.aname.empty()) throw ImplError("trackFile", 1092, "vlEventFile.aname is empty");
  PropertiesNode properties;
  properties.SetString(keys::kVlAname, event.aname);
  // The io direction is written only when given.
  if (event.io) properties.SetString(keys::kVlIo, toString(*event.io));
  SetOutcome(properties, keys::kVlResult, event.result);
  SetIfNotEmpty(properties, keys::kVlName, event.name);
  SetIfNotEmpty(properties, keys::kVlExt, event.ext);
  SetIfGiven(properties, keys::kVlSize, event.size);
  SetIfGiven(properties, keys::kVlDuration, event.duration);
  SetIfGiven(properties, keys::kVlFps, event.fps);
  SetIfGiven(properties, keys::kVlBps, event.bps);
  SetIfGiven(properties, keys::kVlWidth, event.width);
  SetIfGiven(properties, keys::kVlHeight, event.height);
  SetIfGiven(properties, keys::kVlDepth, event.depth);
  SetFirstTime(properties);
  copyContextProperties(KindFile, properties, context);
  Sdk::Track(texts::kEventFile, properties);
  m_PendingCount.fetch_add(1);
  deliverAfterEvent(false);
}

// Uninstall is delivered immediately.
void BeaconTrackerImpl::trackUninstall(const std::string& reason, const VlContextProperties& context) {
  PropertiesNode properties;
  SetIfNotEmpty(properties, keys::kVlUninstallReason, reason);
  copyContextProperties(KindUninstall, properties, context);
  Sdk::Track(texts::kEventUninstall, properties);
  deliverAfterEvent(true);
}

// Unlike the other events, a crash copies no context properties.
void BeaconTrackerImpl::trackCrash(const std::string& reason) {
  Sdk::Track(texts::kEventCrashed, crashProperties(reason));
  deliverAfterEvent(true);
}

bool BeaconTrackerImpl::keepCrashForNextRun(const VlEventTask& task, const VlContextProperties& context,
                                            const std::string& reason) {
  // Keeps nothing when this tracker did not start the core or has already shut down. The task
  // properties are built before the Sdk call, so a nameless task throws instead of returning
  // false.
  if (!m_OwnsCore || m_ShutDown) return false;
  return Sdk::KeepForNextRun({{texts::kEventTask, taskProperties(task, context)},
                              {texts::kEventCrashed, crashProperties(reason)}});
}

void BeaconTrackerImpl::trackUpdate(const VlEventUpdate& event, const VlContextProperties& context) {
  const std::string op = toString(event.op);
  // A missing result becomes an empty string. UpdateCheck records that empty string, while
  // DownloadEnd and UpgrateEnd throw on it.
  const std::string result = event.result ? toString(*event.result) : std::string();
  PropertiesNode properties;
  properties.SetString(keys::kVlUpdateOp, op);
  switch (event.op) {
    case UpdateCheck:
      properties.SetString(keys::kVlUpdateResult, result);
      break;
    case DownloadEnd:
      // These throws come after the op and maybe the result were set, but before Track, so nothing
      // is sent.
      if (result.empty()) throw ImplError("trackUpdate", 1629, "Unknown updateResultInfo info");
      properties.SetString(keys::kVlUpdateResult, result);
      if (!event.elapsed) throw ImplError("trackUpdate", 1637, "invalid elapsed info");
      // The elapsed value is stored as a double number.
      properties.SetNumber(keys::kVlElapsed, static_cast<double>(*event.elapsed));
      break;
    case UpgrateEnd:
      if (result.empty()) throw ImplError("trackUpdate", 1651, "Unknown updateResultInfo info");
      properties.SetString(keys::kVlUpdateResult, result);
      // Only the UpgrateEnd case adds the first-time flag.
      SetFirstTime(properties);
      if (!event.elapsed) throw ImplError("trackUpdate", 1660, "invalid elapsed info");
      properties.SetNumber(keys::kVlElapsed, static_cast<double>(*event.elapsed));
      break;
    // Any other op sends only the op key and the context properties.
    default:
      break;
  }
  copyContextProperties(KindUpdate, properties, context);
  Sdk::Track(texts::kEventUpdate, properties);
  deliverAfterEvent(true);
}

}  // namespace beacon
}  // namespace volen
