// The tracker's files under Wine: the data folder, the state file and its
// reconciliation with the endpoint, the shared "Set.ini" pointer, the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "log_capture.h"
#include "tracking/tracker_environment.h"
#include "tracking/tracker_state.h"
#include "tracking_test_support.h"

using namespace volen::beacon;
using tracking_testing::Ansi;
using tracking_testing::FileExists;
using tracking_testing::ReadAll;
using tracking_testing::ReadIni;
using tracking_testing::TestConfig;

namespace {

// Upper-case hexadecimal in 8-4-4-4-12 groups, the shape a DistinctId takes when GUID creation
// succeeds.
const std::regex kGuidShape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

// Writes one key into the [Base] section through the Windows profile API, which creates the file
// if it is absent, so a test can plant a state file before the tracker starts.
void WriteBase(const std::string& file, const char* key, const std::string& value) {
  ::WritePrivateProfileStringA("Base", key, value.c_str(), file.c_str());
}

// All helpers used below, such as StartImpl, StatePath, DataFolder and StagedRecords, come from
// TrackerFixture.
class TrackerStateTest : public tracking_testing::TrackerFixture {};

}  // namespace

// A first start must create the state file with a fresh id, a matching primary id, no user, VIP
// level 0, the test endpoint, "NG" for login and the install facts; a second start must reuse the
// id and leave the log untouched.
TEST_F(TrackerStateTest, FirstRunWritesANewIdentityAndAnEmptyLogAndTheNextRunKeepsThem) {
  const std::string appName = TestConfig().appName;
  std::string firstId;
  {
    // The inner block ends this tracker before the second start, so the second one reads only what
    // the first left on disk.
    auto impl = StartImpl();
    ASSERT_EQ(m_InitError, "");
    const std::string state = StatePath();
    ASSERT_TRUE(FileExists(state)) << state;
    firstId = ReadIni(state, "Base", "DistinctId");
    EXPECT_TRUE(std::regex_match(firstId, kGuidShape)) << firstId;
    EXPECT_EQ(ReadIni(state, "Base", "PrimaryDistinctId"), firstId);
    EXPECT_EQ(ReadIni(state, "Base", "UserId"), "");
    EXPECT_EQ(ReadIni(state, "Base", "UserVipLevel"), "0");
    EXPECT_EQ(ReadIni(state, "Base", "URL"), tracking_testing::kDeadEndpoint);
    EXPECT_EQ(ReadIni(state, "Base", "isLogined"), "NG");
    EXPECT_EQ(ReadIni(state, "UninstallInfo", "AppStore"), "setup_channel.exe");
    EXPECT_EQ(ReadIni(state, "UninstallInfo", "AppName"), appName);
    EXPECT_EQ(ReadIni(state, "UninstallInfo", "AppVersion"), "1.7.9");
    EXPECT_EQ(impl->state().dataFolder, DataFolder(appName));
    EXPECT_EQ(impl->getPrimaryDistinctId(), firstId);

    // The log sits in the data folder and is named after the application, so for an appName such
    // as "X" it is "X_VLSLog.txt".
    const std::string log = DataFolder(appName) + appName + "_VLSLog.txt";
    EXPECT_EQ(impl->state().logPath, log);
    ASSERT_TRUE(FileExists(log));
    EXPECT_EQ(ReadAll(log), "");
    ASSERT_NE(impl->getLogger(), nullptr);
    // A marker written after the first run: if the second start truncated or recreated the log,
    // the final check would see an empty file.
    std::ofstream(log, std::ios::binary) << "earlier run\n";
  }
  auto again = StartImpl();
  EXPECT_EQ(again->state().distinctId, firstId) << "the identity survives the run";
  EXPECT_EQ(ReadAll(DataFolder(appName) + appName + "_VLSLog.txt"), "earlier run\n") << "an existing log is kept";
}

// Each row plants the same stored identity and varies only the endpoint and the login text, then
// checks what init keeps, what it rewrites in the file and which identity the core records under.
TEST_F(TrackerStateTest, StoredIdentityIsReconciledWithTheEndpoint) {
  struct Row {
    const char* name;
    const char* url;
    const char* loggedInText;
    bool expectLoggedIn;
    const char* expectDistinct;
    const char* expectLogin;
  } rows[] = {
      {"same endpoint, logged in", tracking_testing::kDeadEndpoint, "OK", true, "user-7", "user-7"},
      {"lower-case ok is not logged in", tracking_testing::kDeadEndpoint, "ok", false, "user-7", "user-7"},
      {"other endpoint drops the login", "https://elsewhere.example/sa?project=pc", "OK", false, "primary-1", ""},
  };
  for (const Row& row : rows) {
    const std::string state = StatePath();
    // The data folder may not exist yet on the first row, and the profile API writes below need
    // it.
    ASSERT_TRUE(EnsureFolders(DataFolder(TestConfig().appName)));
    ::DeleteFileA(state.c_str());
    // The state file is deleted just before, so these writes alone make up the stored state for
    // this row.
    WriteBase(state, "DistinctId", "user-7");
    WriteBase(state, "PrimaryDistinctId", "primary-1");
    WriteBase(state, "UserId", "user-7");
    WriteBase(state, "URL", row.url);
    WriteBase(state, "isLogined", row.loggedInText);
    {
      auto impl = StartImpl();
      EXPECT_EQ(impl->state().loggedIn, row.expectLoggedIn) << row.name;
      EXPECT_EQ(impl->state().distinctId, row.expectDistinct) << row.name;
      EXPECT_EQ(impl->state().loginId, row.expectLogin) << row.name;
      EXPECT_EQ(impl->state().primaryDistinctId, "primary-1") << row.name;
      // Whatever endpoint was stored, init writes the configured one back.
      EXPECT_EQ(ReadIni(state, "Base", "URL"), tracking_testing::kDeadEndpoint) << row.name;
      EXPECT_EQ(ReadIni(state, "Base", "DistinctId"), row.expectDistinct) << row.name;
      // A crash record is staged and flushed by shutdown so the identity in the core's records can
      // be checked after the tracker is gone.
      impl->trackCrash("probe");
      impl->shutdown();
    }
    // The core records under the identity that init chose.
    const auto records = StagedRecords();
    ASSERT_FALSE(records.empty()) << row.name;
    const Json::Value crash = tracking_testing::FindEvent(records, "AppCrashed");
    EXPECT_EQ(crash["distinct_id"].asString(), row.expectDistinct) << row.name;
    // The login marker property is present exactly when the row expects a logged-in user.
    EXPECT_EQ(crash["properties"].isMember("$is_login_id"), row.expectLoggedIn) << row.name;
    ::DeleteFileA(StagingPath().c_str());
  }
}

// A pointer in the [Install] section of a Set.ini beside the executable moves the state file, the
// data folder and the log to the pointed folder, which need not exist yet.
TEST_F(TrackerStateTest, SetIniBesideTheExecutableRedirectsTheStateFile) {
  testing_support::ScratchDir shared;
  const std::string sharedUnix = shared.UnixPath() + "/VolenData/Tovrel";
  // Z: maps the Unix root under Wine; the pointer keeps its forward slashes to show the tracker
  // accepts and normalises them.
  const std::string pointer = "Z:" + sharedUnix + "/VLBeaconAnalytics.ini";  // forward slashes
  ::WritePrivateProfileStringA("Install", "VLBeaconAnalyticsIni", pointer.c_str(),
                               (ExeFolder() + "\\Set.ini").c_str());
  // The scratch folder stands for the user's application data.
  TrackerEnvironment environment = CurrentTrackerEnvironment();
  std::string userData = "Z:" + shared.UnixPath();
  // The allowed user-data folder is given in backslash form, the way a Windows path lookup would
  // return it.
  for (char& c : userData) c = c == '/' ? '\\' : c;
  environment.userDataFolders = [userData] { return std::vector<std::string>{userData}; };
  // The override lasts for the rest of the test.
  ScopedTrackerEnvironment sharedFolder(environment);
  auto impl = StartImpl();
  ASSERT_EQ(m_InitError, "");
  std::string folder = "Z:" + sharedUnix + "\\";
  for (char& c : folder) c = c == '/' ? '\\' : c;
  // The stored path comes back with backslashes only, e.g.
  // "Z:/tmp/x/VolenData/Tovrel/VLBeaconAnalytics.ini" becomes
  // "Z:\tmp\x\VolenData\Tovrel\VLBeaconAnalytics.ini".
  EXPECT_EQ(impl->state().statePath, folder + "VLBeaconAnalytics.ini");
  EXPECT_EQ(impl->state().dataFolder, folder);
  EXPECT_TRUE(FileExists(folder + "VLBeaconAnalytics.ini")) << "the missing folders were created";
  // ReadIni yields "<missing>" for an absent key, so any other value means an identity was written
  // at the new place.
  EXPECT_NE(ReadIni(folder + "VLBeaconAnalytics.ini", "Base", "DistinctId"), "<missing>");
  EXPECT_TRUE(FileExists(folder + TestConfig().appName + "_VLSLog.txt"));
  EXPECT_FALSE(FileExists(StatePath())) << "nothing in the default folder";
}

// A "Set.ini" beside the elevated installer is anybody's text: its pointer
// is followed only into the user's own application data, with no link on
// the way; otherwise the tracker keeps its default files and says why.
TEST_F(TrackerStateTest, SetIniPointerOutsideTheUsersDataIsNotFollowed) {
  // The scratch folder stands for the user's application data, and a sibling "Startup" folder lies
  // outside it.
  testing_support::ScratchDir scratch;
  std::string userData = "Z:" + scratch.UnixPath() + "/AppData";
  for (char& c : userData) c = c == '/' ? '\\' : c;
  ASSERT_TRUE(EnsureFolders(userData + "\\VolenData"));
  const std::string outside = "Z:" + scratch.UnixPath() + "/Startup";
  ASSERT_TRUE(EnsureFolders(outside));
  struct Row {
    std::string pointer;
    const char* why;  // empty: followed
  };
  // An empty reason means the pointer is followed; both slash styles are accepted below the user's
  // folder, while "..", ".", alternate streams, UNC shares and the user's folder itself are
  // refused.
  std::vector<Row> rows = {
      {userData + "\\VolenData\\VLBeaconAnalytics.ini", ""},
      {userData + "/VolenData/VLBeaconAnalytics.ini", ""},
      {outside + "\\run.bat", "outside the user's application data"},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp\\x.bat",
       "outside the user's application data"},
      {userData + "\\..\\Startup\\run.bat", "a relative or empty step"},
      {userData + "\\VolenData\\.\\x.ini", "a relative or empty step"},
      {userData + "\\x.ini:stream", "not a full local path"},
      {"\\\\server\\share\\x.ini", "not a full local path"},
      {userData, "outside the user's application data"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RefuseSharedStatePointer(row.pointer, {userData}), row.why) << row.pointer;
  }
  // With no user-data folders at all, every pointer is outside them.
  EXPECT_EQ(RefuseSharedStatePointer(userData + "\\x.ini", {}), "outside the user's application data");

  // Through the tracker: the default state file, nothing at the pointer.
  TrackerEnvironment environment = CurrentTrackerEnvironment();
  environment.userDataFolders = [userData] { return std::vector<std::string>{userData}; };
  ScopedTrackerEnvironment userFolders(environment);
  // A pointer to a script outside the user's data: the tracker must start normally with its
  // default state file, create nothing at the pointer and log the reason exactly once.
  const std::string planted = outside + "\\run.bat";
  ::WritePrivateProfileStringA("Install", "VLBeaconAnalyticsIni", planted.c_str(), (ExeFolder() + "\\Set.ini").c_str());
  {
    LogCapture log;
    auto impl = StartImpl();
    ASSERT_EQ(m_InitError, "");
    EXPECT_EQ(impl->state().statePath, StatePath());
    EXPECT_FALSE(FileExists(planted));
    EXPECT_EQ(LogCapture::Count(L"Set.ini pointer not followed (outside the user's application data)"), 1u);
  }

  // A pointer into the user's data through a folder that is a link (what a
  // junction is on Windows): refused when the folder is made, the default
  // files again, nothing where the link leads.
  ASSERT_TRUE(testing_support::MakeUnixLink(scratch.UnixPath() + "/Startup", scratch.UnixPath() + "/AppData/Linked"));
  const std::string throughLink = userData + "\\Linked\\VLBeaconAnalytics.ini";
  // The check on the text alone passes, so the refusal logged below can only come from the folder
  // creation step.
  EXPECT_EQ(RefuseSharedStatePointer(throughLink, {userData}), "") << "the text itself is fine";
  ::WritePrivateProfileStringA("Install", "VLBeaconAnalyticsIni", throughLink.c_str(),
                               (ExeFolder() + "\\Set.ini").c_str());
  // The earlier tracker and the core are released so the next start initialises afresh and reads
  // the new pointer.
  releaseTracker();
  beacon_analytics::Sdk::Shutdown();
  LogCapture log;
  auto impl = StartImpl();
  ASSERT_EQ(m_InitError, "");
  EXPECT_EQ(impl->state().statePath, StatePath());
  EXPECT_FALSE(FileExists(outside + "\\VLBeaconAnalytics.ini"));
  EXPECT_EQ(LogCapture::Count(L"Set.ini pointer not followed (a link on its way)"), 1u);
}

// The user's "VLLocal" folder is a link to a folder the user may not write:
// the elevated tracker writes nothing there (no state, no staging file, no
// log), says why, and tracks on in memory.
TEST_F(TrackerStateTest, LinkedDataFolderGetsNoWritesAndTrackingGoesOn) {
  // The protected folder is listed after the run; any entry in it would mean the tracker wrote
  // through the link.
  testing_support::ScratchDir protectedFolder;
  const std::string protectedWindows = Ansi(protectedFolder.WindowsPath());
  ASSERT_TRUE(testing_support::MakeUnixLink(protectedFolder.UnixPath(), m_Base.UnixPath() + "/VLLocal"));
  LogCapture log;
  {
    auto impl = StartImpl();
    ASSERT_EQ(m_InitError, "");
    // Even without files, init must still produce an identity and tracking must go on.
    EXPECT_FALSE(impl->state().distinctId.empty()) << "an identity in memory";
    impl->trackCrash("probe");
    impl->shutdown();
  }
  WIN32_FIND_DATAA entry = {};
  HANDLE search = ::FindFirstFileA((protectedWindows + "\\*").c_str(), &entry);
  std::vector<std::string> written;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // The "." and ".." entries that a folder listing returns are skipped.
      if (std::string(entry.cFileName) != "." && std::string(entry.cFileName) != "..") written.push_back(entry.cFileName);
    } while (::FindNextFileA(search, &entry));
    ::FindClose(search);
  }
  // Google Test streams the message only when the check fails, so front() is read only when the
  // list has an entry.
  EXPECT_TRUE(written.empty()) << written.front();
  EXPECT_GE(LogCapture::Count(L"VLLocal\" resolves to"), 1u);
}

// With an unknown executable folder, a relative lookup of "\Set.ini" would land at the root of the
// current drive; the tracker must not use that file.
TEST_F(TrackerStateTest, UnknownExecutableFolderLooksUpNoSetIni) {
  // A "Set.ini" at the root of the current drive, pointing elsewhere, is
  // what "\Set.ini" would find when the executable's folder is unknown.
  char savedDirectory[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, savedDirectory);
  ASSERT_TRUE(::SetCurrentDirectoryA("C:\\"));
  testing_support::ScratchDir elsewhere;
  const std::string pointer = "Z:" + elsewhere.UnixPath() + "/VLBeaconAnalytics.ini";
  ::WritePrivateProfileStringA("Install", "VLBeaconAnalyticsIni", pointer.c_str(), "C:\\Set.ini");

  volen::beacon::TrackerEnvironment environment = volen::beacon::CurrentTrackerEnvironment();
  environment.exeFolder = [] { return std::string(); };
  // The fixture's own override is ended before the new one is installed, so the two scopes do not
  // overlap.
  m_Environment.reset();
  m_Environment = std::make_unique<volen::beacon::ScopedTrackerEnvironment>(std::move(environment));
  // The planted Set.ini is removed and the directory restored before any assertion, so a failing
  // ASSERT cannot leave them behind.
  auto impl = StartImpl();
  ::DeleteFileA("C:\\Set.ini");
  ::SetCurrentDirectoryA(savedDirectory);
  ASSERT_EQ(m_InitError, "");
  EXPECT_EQ(impl->state().statePath, StatePath()) << "the default folder, not the drive root's pointer";
}

// With GUID creation always failing, ids come from the fallback generator: lower-case hex, a third
// group starting with 4 and a fourth starting with 8, 9, a or b.
TEST_F(TrackerStateTest, FailingGuidCreationFallsBackToGeneratedIds) {
  TrackerEnvironment environment = CurrentTrackerEnvironment();
  environment.createGuid = [](_GUID*) -> long { return E_FAIL; };
  ScopedTrackerEnvironment failingGuids(environment);
  auto impl = StartImpl();
  EXPECT_TRUE(std::regex_match(impl->state().distinctId,
                               std::regex("[0-9a-f]+-[0-9a-f]+-4[0-9a-f]{0,3}-[89ab][0-9a-f]{3}-[0-9a-f]+")))
      << impl->state().distinctId;
  // The fallback id also serves as the primary id on a first run.
  EXPECT_EQ(impl->state().primaryDistinctId, impl->state().distinctId);
}

// An empty appStore makes init fail; the wrapper is still published, but no logger, state file or
// staging file may appear, and tracking calls print nothing.
TEST_F(TrackerStateTest, FailedInitLeavesNoLogAndTheWrapperPrintsNothing) {
  BeaconTrackerConfig config = TestConfig();
  config.appStore.clear();
  createTracker(config);
  std::shared_ptr<BeaconTrackerWrapper> tracker = currentTracker();
  ASSERT_NE(tracker, nullptr) << "published even though init failed";
  EXPECT_EQ(tracker->impl()->getLogger(), nullptr);
  EXPECT_FALSE(FileExists(StatePath())) << "nothing resolved, nothing written";

  tracking_testing::StdoutCapture output;
  VlEventTask task;
  task.name = "probe";
  // A click with no name would be refused, yet nothing is printed because init made no log.
  VlEventClick noName;
  tracker->trackTask(task, VlContextProperties());
  tracker->trackClick(noName, VlContextProperties());
  EXPECT_EQ(output.Text(), "");
  tracker.reset();
  releaseTracker();
  EXPECT_FALSE(FileExists(StagingPath())) << "no core instance, no records";
}

// After a good init, the three calls below are each expected to fail inside the wrapper and be
// reported on stdout, one line per call, in call order.
TEST_F(TrackerStateTest, WrapperReportsSwallowedFailuresWhileALogExists) {
  createTracker(TestConfig());
  std::shared_ptr<BeaconTrackerWrapper> tracker = currentTracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->getLogger(), nullptr) << "the wrapper never hands out the log";
  tracking_testing::StdoutCapture output;
  tracker->trackClick(VlEventClick(), VlContextProperties());
  tracker->trackFile(VlEventFile(), VlContextProperties());
  VlEventUpdate update;
  update.op = DownloadEnd;
  tracker->trackUpdate(update, VlContextProperties());
  EXPECT_EQ(output.Text(), "Failed to trackClick\nFailed to trackFile\nFailed to trackUpdate\n");
}
