/*
 * Backs the static Sdk calls with one process-wide instance held in a function-local pointer and
 * guarded by one function-local mutex. Tracking, profile and identity calls take that lock and do
 * nothing when no instance exists. Record-building calls go through BuildRecordLocked, where
 * RecordTextLocked checks the input and composes one JSON record that the instance's RecordStore
 * then stages. Flush and Shutdown copy or move what they need out under the lock and do the slow
 * store work after releasing it, and KeepForNextRun waits for the lock only a bounded time.
 */
#include "collect/sdk.h"

#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>

#include "collect/bounded_lock.h"
#include "collect/checks.h"
#include "collect/diagnostics.h"
#include "collect/protocol.h"
#include "collect/record_store.h"
#include "collect/uploader.h"

namespace beacon_analytics {

namespace {

// Guards the instance pointer and everything record building reads.
std::mutex& SdkLock() {
  // Function-local statics are built on first use, with thread-safe initialisation, so no call
  // depends on the order in which globals are constructed.
  static std::mutex lock;
  return lock;
}

std::unique_ptr<Sdk>& Instance() {
  static std::unique_ptr<Sdk> instance;
  return instance;
}

}  // namespace

// Missing clock and random hooks are filled with system defaults, so RecordTextLocked calls them
// unchecked; the uploader is configured before the store takes ownership of it.
Sdk::Sdk(const std::string& stagingPath, const std::string& serverUrl, const std::string& distinctId, bool isLoginId,
         const SdkOptions& options)
    : m_SuperProperties(std::make_unique<PropertiesNode>()),
      m_DistinctId(distinctId),
      m_IsLoginId(isLoginId),
      m_Environment(options.environment) {
  ResetSuperProperties(*m_SuperProperties);
  auto uploader = std::make_unique<Uploader>(serverUrl);
  if (!options.caFile.empty()) uploader->SetCaFile(options.caFile);
  uploader->SetProxyForUrl(options.proxyForUrl);
  m_Store = std::make_shared<RecordStore>(stagingPath, std::move(uploader));
  if (!m_Environment.nowMs) m_Environment.nowMs = &SystemNowMs;
  if (!m_Environment.random) m_Environment.random = &std::rand;
}

Sdk::~Sdk() = default;

// Replaces the whole set, so ClearSuperProperties leaves only the library name and version
// entries.
void Sdk::ResetSuperProperties(PropertiesNode& superProperties) {
  superProperties = PropertiesNode();
  superProperties.SetString(protocol::kPropLib, protocol::kLibName);
  superProperties.SetString(protocol::kPropLibVersion, protocol::kLibVersion);
}

bool Sdk::Init(const std::string& stagingPath, const std::string& serverUrl, const std::string& distinctId,
               bool isLoginId) {
  return Init(stagingPath, serverUrl, distinctId, isLoginId, SdkOptions());
}

bool Sdk::Init(const std::string& stagingPath, const std::string& serverUrl, const std::string& distinctId,
               bool isLoginId, const SdkOptions& options) {
  // Checked before the lock and before looking at the instance: a bad id returns false even while
  // a running instance stays untouched.
  if (!checks::CheckIdentity(protocol::kLabelDistinctId, distinctId)) return false;
  std::lock_guard<std::mutex> hold(SdkLock());
  // A later Init with other arguments still returns true but changes nothing, and srand seeds the
  // default random hook only at first creation.
  if (!Instance()) {
    Instance().reset(new Sdk(stagingPath, serverUrl, distinctId, isLoginId, options));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
  }
  return true;
}

void Sdk::Track(const std::string& eventName, const PropertiesNode& properties) {
  std::lock_guard<std::mutex> hold(SdkLock());
  Sdk* sdk = Instance().get();
  if (!sdk) return;
  sdk->BuildRecordLocked(protocol::kTypeTrack, eventName, properties, sdk->m_DistinctId, "");
}

void Sdk::TrackInstallation(const std::string& eventName, const PropertiesNode& properties) {
  std::lock_guard<std::mutex> hold(SdkLock());
  Sdk* sdk = Instance().get();
  if (!sdk) return;
  PropertiesNode withSource;
  withSource.SetString(protocol::kPropInstallSource, "");
  withSource.Merge(properties);
  sdk->BuildRecordLocked(protocol::kTypeTrack, eventName, withSource, sdk->m_DistinctId, "");
}

void Sdk::Login(const std::string& loginId) {
  std::lock_guard<std::mutex> hold(SdkLock());
  Sdk* sdk = Instance().get();
  if (!sdk) return;
  // Built before the switch so the record pairs the new id with the previous one: an anonymous
  // "a1" logging in as "u7" gives distinct id "u7" and original id "a1".
  sdk->BuildRecordLocked(protocol::kTypeTrackSignup, protocol::kSignUpEvent, PropertiesNode(), loginId,
                         sdk->m_DistinctId);
  sdk->m_DistinctId = loginId;
  sdk->m_IsLoginId = true;
}

void Sdk::ProfileLocked(const char* type, const PropertiesNode& properties) {
  BuildRecordLocked(type, "", properties, m_DistinctId, "");
}

namespace {

// The one-name profile forms: a one-entry set built with the matching setter.
template <typename Value>
PropertiesNode OneNumber(const std::string& name, Value value) {
  PropertiesNode properties;
  properties.SetNumber(name, value);
  return properties;
}

PropertiesNode OneString(const std::string& name, const std::string& value) {
  PropertiesNode properties;
  properties.SetString(name, value);
  return properties;
}

// Runs a profile operation on the instance, if there is one.
template <typename Build>
void WithInstance(Build build) {
  std::lock_guard<std::mutex> hold(SdkLock());
  if (Sdk* sdk = Instance().get()) build(*sdk);
}

}  // namespace

void Sdk::ProfileSet(const PropertiesNode& properties) {
  WithInstance([&](Sdk& sdk) { sdk.ProfileLocked(protocol::kTypeProfileSet, properties); });
}
void Sdk::ProfileSet(const std::string& name, const std::string& value) { ProfileSet(OneString(name, value)); }
// A null pointer becomes the empty string, since building std::string from null is undefined.
void Sdk::ProfileSet(const std::string& name, const char* value) { ProfileSet(name, std::string(value ? value : "")); }
void Sdk::ProfileSet(const std::string& name, int32_t value) { ProfileSet(OneNumber(name, value)); }
void Sdk::ProfileSet(const std::string& name, double value) { ProfileSet(OneNumber(name, value)); }

void Sdk::ProfileSetOnce(const PropertiesNode& properties) {
  WithInstance([&](Sdk& sdk) { sdk.ProfileLocked(protocol::kTypeProfileSetOnce, properties); });
}
void Sdk::ProfileSetOnce(const std::string& name, const std::string& value) { ProfileSetOnce(OneString(name, value)); }
void Sdk::ProfileSetOnce(const std::string& name, const char* value) {
  ProfileSetOnce(name, std::string(value ? value : ""));
}
void Sdk::ProfileSetOnce(const std::string& name, int32_t value) { ProfileSetOnce(OneNumber(name, value)); }
void Sdk::ProfileSetOnce(const std::string& name, double value) { ProfileSetOnce(OneNumber(name, value)); }

void Sdk::ProfileIncrement(const PropertiesNode& properties) {
  WithInstance([&](Sdk& sdk) { sdk.ProfileLocked(protocol::kTypeProfileIncrement, properties); });
}
void Sdk::ProfileIncrement(const std::string& name, int32_t value) { ProfileIncrement(OneNumber(name, value)); }

void Sdk::ProfileAppend(const std::string& name, const std::string& value) {
  // The one-entry list is built before the lock, so only staging runs under it.
  PropertiesNode properties;
  properties.SetList(name, {value});
  WithInstance([&](Sdk& sdk) { sdk.ProfileLocked(protocol::kTypeProfileAppend, properties); });
}

void Sdk::RegisterSuperProperties(const PropertiesNode& properties) {
  // Checked like event properties: they end up in every event record, whose
  // keys are written unescaped and whose "$time" and "$project" are read by
  // kind.
  if (!checks::CheckProperties(properties)) return;
  WithInstance([&](Sdk& sdk) { sdk.m_SuperProperties->Merge(properties); });
}

void Sdk::ClearSuperProperties() {
  WithInstance([&](Sdk& sdk) { ResetSuperProperties(*sdk.m_SuperProperties); });
}

void Sdk::SetIdentity(const std::string& distinctId, bool isLoginId) {
  WithInstance([&](Sdk& sdk) {
    sdk.m_DistinctId = distinctId;
    sdk.m_IsLoginId = isLoginId;
  });
}

bool Sdk::BuildRecord(const std::string& type, const std::string& eventName, const PropertiesNode& properties,
                      const std::string& distinctId, const std::string& originalId) {
  std::lock_guard<std::mutex> hold(SdkLock());
  Sdk* sdk = Instance().get();
  // False both when no instance exists and when the checks refuse the record.
  return sdk && sdk->BuildRecordLocked(type, eventName, properties, distinctId, originalId);
}

bool Sdk::BuildRecordLocked(const std::string& type, const std::string& eventName, const PropertiesNode& properties,
                            const std::string& distinctId, const std::string& originalId) {
  std::string record = RecordTextLocked(type, eventName, properties, distinctId, originalId);
  if (record.empty()) return false;
  m_Store->Add(std::move(record));
  return true;
}

std::string Sdk::RecordTextLocked(const std::string& type, const std::string& eventName,
                                  const PropertiesNode& properties, const std::string& distinctId,
                                  const std::string& originalId) {
  // Properties are checked for every type, the event name only for track records and the original
  // id only for signup records.
  if (!checks::CheckProperties(properties)) return std::string();
  const bool isTrack = type == protocol::kTypeTrack;
  const bool isSignup = type == protocol::kTypeTrackSignup;
  if (isTrack && !checks::CheckName(protocol::kLabelEventName, eventName)) return std::string();
  if (isSignup && !checks::CheckIdentity(protocol::kLabelOriginalId, originalId)) return std::string();

  PropertiesNode merged;
  // A substring test, not equality: every type whose text contains the track type gets the super
  // properties, merged before the call's own properties.
  if (type.find(protocol::kTypeTrack) != std::string::npos) merged.Merge(*m_SuperProperties);
  merged.Merge(properties);

  int64_t timeMs = 0;
  // An explicit time wins over the clock and is taken out of the properties: seconds 12 with
  // milliseconds 345 gives 12345.
  if (const PropertyValue* time = merged.Find(protocol::kPropTime)) {
    timeMs = time->AsDateTime().seconds * 1000 + time->AsDateTime().milliseconds;
    merged.Remove(protocol::kPropTime);
  } else {
    timeMs = m_Environment.nowMs();
  }
  std::string project;
  // The project moves from the properties to a top-level record key, which is written only when
  // non-empty.
  if (const PropertyValue* value = merged.Find(protocol::kPropProject)) {
    project = value->AsString();
    merged.Remove(protocol::kPropProject);
  }
  // Only logged-in identities get the flag; otherwise it is absent rather than false.
  if (m_IsLoginId) merged.SetBool(protocol::kPropIsLoginId, true);

  utils::ObjectNode lib;
  lib.SetString(protocol::kPropLib, protocol::kLibName);
  lib.SetString(protocol::kPropLibVersion, protocol::kLibVersion);
  lib.SetString(protocol::kPropLibMethod, protocol::kLibMethod);

  utils::ObjectNode record;
  record.SetString(protocol::kKeyType, type);
  record.SetInt64(protocol::kKeyTime, timeMs);
  record.SetString(protocol::kKeyDistinctId, distinctId);
  record.SetObject(protocol::kKeyProperties, merged);
  record.SetObject(protocol::kKeyLib, lib);
  // Separate statements fix the order of the two random draws; the clock value passed here is read
  // again, so it can differ from the record's time.
  const int r1 = m_Environment.random();
  const int r2 = m_Environment.random();
  record.SetInt64(protocol::kKeyTrackId, MakeTrackId(r1, r2, m_Environment.nowMs()));
  if (!project.empty()) record.SetString(protocol::kKeyProject, project);
  // Profile records carry no event name; only signup records carry the original id.
  if (isTrack || isSignup) record.SetString(protocol::kKeyEvent, eventName);
  if (isSignup) record.SetString(protocol::kKeyOriginalId, originalId);

  return record.ToJson();
}

// False when the lock does not come free within kCrashLockWait, when no instance exists, or when
// every event was refused; each event is checked on its own, so one refusal drops only that
// record.
bool Sdk::KeepForNextRun(const std::vector<std::pair<std::string, PropertiesNode>>& events) {
  std::deque<std::string> records;
  std::shared_ptr<RecordStore> store;
  {
    // The lock's holder may be the faulting thread itself: give up then.
    std::unique_lock<std::mutex> hold(SdkLock(), std::defer_lock);
    if (!TryLockFor(hold, kCrashLockWait)) return false;
    Sdk* sdk = Instance().get();
    if (!sdk) return false;
    for (const auto& event : events) {
      std::string record = sdk->RecordTextLocked(protocol::kTypeTrack, event.first, event.second, sdk->m_DistinctId, "");
      if (!record.empty()) records.push_back(std::move(record));
    }
    // The shared copy keeps the store alive after the lock is released, even if Shutdown destroys
    // the instance meanwhile, so the file write runs outside the core lock.
    store = sdk->m_Store;
  }
  if (records.empty()) return false;
  store->KeepForNextRun(records);
  return true;
}

bool Sdk::Flush() {
  std::shared_ptr<RecordStore> store;
  {
    // Only the store pointer is copied under the lock; FlushAll blocks for the network after
    // release, and returns false once Close has run.
    std::lock_guard<std::mutex> hold(SdkLock());
    if (Instance()) store = Instance()->m_Store;
  }
  return store && store->FlushAll();
}

void Sdk::Shutdown() {
  // Closing waits for a flush on the wire (up to the upload time-out per
  // batch): that happens outside the lock, so that threads still tracking
  // find no instance at once instead of waiting for the network.
  std::unique_ptr<Sdk> instance;
  {
    std::lock_guard<std::mutex> hold(SdkLock());
    // Moving the pointer out empties the slot, so later calls see no instance; the Sdk itself is
    // destroyed when this function returns, after Close.
    instance = std::move(Instance());
  }
  if (instance) instance->m_Store->Close();
}

}  // namespace beacon_analytics
