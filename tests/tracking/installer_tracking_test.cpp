// The installer's helpers over a real tracker: the records of an installer
// run as the collection server decodes them, the switch that turns tracking
// off, and the reports the executable connects: the crash filter's and the
// length probe's.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "app/crash_filter.h"
#include "app/tracking_reports.h"
#include "collect/protocol.h"
#include "collection_server.h"
#include "download/length_probe_report.h"
#include "settings/installer_config.h"
#include "tracking/installer_tracking.h"
#include "tracking_test_support.h"

using namespace volen::beacon;
using testing_support::CollectionServer;
using tracking_testing::Ansi;
using tracking_testing::EventNames;
using tracking_testing::FileExists;
using tracking_testing::ParseRecords;

namespace {

// The product name joined with the downloader suffix that SetUp sets. It names the data folder and
// the state and log files checked below.
const std::string kAppName = "Tovrel Rezuv Ovozuzave.downloader";

class InstallerTrackingTest : public tracking_testing::TrackerFixture {
 protected:
  // Saves the process-wide InstallerConfig before overwriting it. TearDown puts it back before the
  // base fixture tears down, so no later test sees these values.
  void SetUp() override {
    TrackerFixture::SetUp();
    m_SavedConfig = InstallerConfig;
    InstallerConfig.ProductName = L"Tovrel Rezuv Ovozuzave";
    InstallerConfig.DlAppNameSuffix = L".downloader";
    InstallerConfig.ProductVersion = L"1.7.9";
    // A non-ASCII executable name, which must reach the records unchanged as vl_app_store.
    InstallerConfig.ExeName = L"TovrelSetup_渠道01.exe";
    InstallerConfig.DlAppVersion = L"3.1.0";
    InstallerConfig.IsEnableAppBeacon = true;
  }
  void TearDown() override {
    InstallerConfig = m_SavedConfig;
    TrackerFixture::TearDown();
  }

  InstallerSettings m_SavedConfig;
};

}  // namespace

TEST_F(InstallerTrackingTest, AnInstallerRunDecodesToItsFunnelEvents) {
  CollectionServer server;
  UseEndpoint(server.UploadUrl());
  StartTracking();
  ASSERT_NE(currentTracker(), nullptr);
  TrackTaskEvent(L"下载器启动", L"", 0.0f, {{L"AB", L"IN"}});
  TrackClickEvent(L"立即安装", {{L"AB", L"IN"}});
  TrackViewEvent({{L"AB", L"IN"}});
  TrackTaskEvent(L"大包下载完毕", L"", 12.5f, {{L"AB", L""}});
  TrackTaskEvent(L"下载失败原因", L"1.code=28；2.msg=timeout", 0.0f, {{L"AB", L"in"}});
  TrackClickEvent(L"立即体验", {});
  // The helpers only stage events during the run. Uploads start no earlier than StopTracking.
  EXPECT_TRUE(server.Uploads().empty()) << "all deferred until the end of the run";
  StopTracking();
  // StopTracking releases the tracker, and afterwards the server must hold the six events in call
  // order.
  EXPECT_EQ(currentTracker(), nullptr);

  const auto records = ParseRecords(server.AcceptedRecords());
  ASSERT_EQ(EventNames(records), (std::vector<std::string>{"VlEventTask", "VlEventClick", "VlEventView", "VlEventTask",
                                                           "VlEventTask", "VlEventClick"}));
  const Json::Value& start = records[0]["properties"];
  EXPECT_EQ(start["vl_task_name"].asString(), "下载器启动");
  EXPECT_EQ(start["vl_task_elapsed"].asDouble(), 0.0);
  EXPECT_EQ(start["vl_task_result"].asString(), "Success");
  EXPECT_TRUE(start["$is_first_time"].asBool());
  // An A/B value of "IN" becomes vlc_ab. An empty value and the lowercase "in" are left off while
  // the event is kept, and a call without the map adds no key.
  EXPECT_EQ(start["vlc_ab"].asString(), "IN");
  EXPECT_FALSE(start.isMember("vl_reason"));

  const Json::Value& click = records[1]["properties"];
  EXPECT_EQ(click["vl_name"].asString(), "立即安装");
  EXPECT_EQ(click["vl_click_type"].asString(), "Button");
  EXPECT_EQ(click["vlc_ab"].asString(), "IN");
  // The view helper takes no name, and its record is named "安装中".
  EXPECT_EQ(records[2]["properties"]["vl_name"].asString(), "安装中");
  EXPECT_EQ(records[2]["properties"]["vlc_ab"].asString(), "IN");
  EXPECT_EQ(records[3]["properties"]["vl_task_elapsed"].asDouble(), 12.5);
  EXPECT_FALSE(records[3]["properties"].isMember("vlc_ab")) << "empty A/B value";
  EXPECT_EQ(records[4]["properties"]["vl_reason"].asString(), "1.code=28；2.msg=timeout");
  EXPECT_FALSE(records[4]["properties"].isMember("vlc_ab")) << "an invalid A/B value is left off, the event kept";
  EXPECT_FALSE(records[5]["properties"].isMember("vlc_ab"));

  const Json::Value expected = tracking_testing::ParseJson(R"({
      "vl_app_id":"Tovrel Rezuv Ovozuzave.downloader","$app_id":"Tovrel Rezuv Ovozuzave.downloader",
      "$app_version":"1.7.9","vl_app_store":"TovrelSetup_渠道01.exe","vl_edition":"china",
      "vl_dlapp_id":"Tovrel Rezuv Ovozuzave","vl_dlapp_version":"3.1.0","vl_app_platform":"Windows",
      "vl_track_type":"Client","vl_sdk_version":"3.3.8","vl_sdk":"WindowsCPP","$os":"Windows"})");
  for (const Json::Value& record : records) {
    for (const std::string& key : expected.getMemberNames())
      EXPECT_EQ(record["properties"][key], expected[key]) << record["event"] << " " << key;
  }
  const std::string state = DataFolder(kAppName) + kAppName + "_VLSConfigure.ini";
  // The records' distinct id is the one kept in the app's state file, which lives next to its log
  // file in the data folder.
  EXPECT_EQ(records[0]["distinct_id"].asString(), tracking_testing::ReadIni(state, "Base", "DistinctId"));
  EXPECT_TRUE(FileExists(DataFolder(kAppName) + kAppName + "_VLSLog.txt"));
}

TEST_F(InstallerTrackingTest, SwitchedOffNothingIsCreatedSentOrWritten) {
  CollectionServer server;
  UseEndpoint(server.UploadUrl());
  InstallerConfig.IsEnableAppBeacon = false;
  StartTracking();
  // With the switch off, StartTracking creates no tracker, and every later helper call has nothing
  // to stage into.
  EXPECT_EQ(currentTracker(), nullptr);
  TrackTaskEvent(L"下载器启动", L"", 0.0f, {{L"AB", L"IN"}});
  TrackClickEvent(L"立即安装", {{L"AB", L"IN"}});
  TrackViewEvent({{L"AB", L"IN"}});
  TrackCrashEvent(L"崩溃退出", {{L"AB", L"IN"}});
  StopTracking();
  EXPECT_FALSE(FileExists(BaseFolder() + "\\VLLocal"));
  EXPECT_TRUE(server.Uploads().empty());

  // Switched on later (the command line) with no tracker: still nothing.
  InstallerConfig.IsEnableAppBeacon = true;
  // Turning the switch on after StartTracking does not create a tracker. This call, and the second
  // StopTracking, must leave the VLLocal folder uncreated.
  TrackTaskEvent(L"libcurl初始化失败", L"", 0.0f, {{L"AB", L"IN"}});
  StopTracking();
  EXPECT_FALSE(FileExists(BaseFolder() + "\\VLLocal"));
}

TEST_F(InstallerTrackingTest, TheCrashFilterKeepsItsReportInTheStagingFile) {
  CollectionServer server;
  server.PlanAnswers("", "down");
  UseEndpoint(server.UploadUrl());
  StartTracking();
  TrackClickEvent(L"立即安装", {{L"AB", L"IN"}});
  // The filter returns EXCEPTION_CONTINUE_SEARCH even when it is given no exception pointers.
  EXPECT_EQ(CrashFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_NE(currentTracker(), nullptr) << "not released: the release would wait for uploads";
  EXPECT_TRUE(server.Uploads().empty()) << "nothing is sent from the filter";
  // The filter stages a "崩溃退出" task and an AppCrashed record with reason "崩溃" after what was
  // already staged, carrying the A/B value given at the click.
  const auto staged = StagedRecords(kAppName);
  ASSERT_EQ(EventNames(staged), (std::vector<std::string>{"VlEventClick", "VlEventTask", "AppCrashed"}))
      << "what is staged, then the crash report, wait for the next run";
  EXPECT_EQ(staged[1]["properties"]["vl_task_name"].asString(), "崩溃退出");
  EXPECT_EQ(staged[1]["properties"]["vlc_ab"].asString(), "IN");
  EXPECT_EQ(staged[2]["properties"]["app_crashed_reason"].asString(), "崩溃");
}

TEST_F(InstallerTrackingTest, TheExecutableConnectsTheLengthProbeReportToTracking) {
  CollectionServer server;
  UseEndpoint(server.UploadUrl());
  StartTracking();
  // The status 500 is reported before ConnectTrackingReports, so it is dropped, and only the 404
  // becomes a record.
  ReportLengthProbeStatus(500);  // nobody named yet: dropped
  ConnectTrackingReports();
  ReportLengthProbeStatus(404);
  // The reporter is cleared before StopTracking, so no report can reach a tracker that is being
  // released.
  SetLengthProbeReporter(nullptr);
  StopTracking();

  const auto records = ParseRecords(server.AcceptedRecords());
  ASSERT_EQ(EventNames(records), (std::vector<std::string>{"VlEventTask"}));
  EXPECT_EQ(records[0]["properties"]["vl_task_name"].asString(), "下载失败原因");
  // The reason embeds the reported status code, here 404, and the record carries the A/B value
  // "IN".
  EXPECT_EQ(records[0]["properties"]["vl_reason"].asString(), "1.获取文件大小的状态码为=404；");
  EXPECT_EQ(records[0]["properties"]["vlc_ab"].asString(), "IN");
}

TEST_F(InstallerTrackingTest, AFaultWhileASenderWaitsEndsAtOnceAndTheNextRunSendsTheReport) {
  // The child writes the filter's duration in milliseconds to this file, which the test reads once
  // the child has ended.
  const std::string result = Ansi(m_Base.File("filter-ms.txt"));
  {
    // The server keeps every upload waiting past the client's time-out.
    CollectionServer stalling({"--stall-seconds", "8"});
    stalling.PlanAnswers("", "stall");
    const std::string url = stalling.UploadUrl();
    // The four quoted arguments are the base folder, the executable folder, the upload URL and the
    // result file, in the order crash_child reads them.
    std::wstring commandLine = L"\"" + testing_support::UnixToWindowsPath(TOVREL_CRASH_CHILD) + L"\" \"" +
                               m_Base.WindowsPath() + L"\" \"" + m_Exe.WindowsPath() + L"\" \"" +
                               std::wstring(url.begin(), url.end()) + L"\" \"" + m_Base.File("filter-ms.txt") +
                               L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // The exit code is read before any forced termination. Both handles are closed before the
    // ASSERT, so a child that hangs is neither leaked nor left running.
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the crashed process did not end";
    // The child's own filter ends the process with the exception code, so the exit code is the
    // access violation it raised.
    EXPECT_EQ(exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  }
  std::ifstream in(result);
  // It stays -1 when the file is missing or empty, which means the filter never finished.
  long filterMs = -1;
  in >> filterMs;
  ASSERT_GE(filterMs, 0) << "the filter did not return";
  // The child faults 700 ms after its sender's upload went out; a filter
  // that waited for the sender's locks would end only when that upload timed
  // out. The bound leaves the filter itself all the time up to then, as slow
  // as it is under emulation on a busy machine.
  const long senderReleasesAfterMs = beacon_analytics::protocol::kUploadTimeoutSeconds * 1000 - 700;
  EXPECT_LT(filterMs, senderReleasesAfterMs - 100) << "the filter waited for the sender's locks or the network";

  // The next run sends the report with whatever else it finds staged.
  CollectionServer server;
  // The next run uploads the crashed run's staged task and crash report together with its own
  // records.
  UseEndpoint(server.UploadUrl());
  StartTracking();
  TrackTaskEvent(L"下载器启动", L"", 0.0f, {{L"AB", L"IN"}});
  StopTracking();
  const auto records = ParseRecords(server.AcceptedRecords());
  const Json::Value crash = tracking_testing::FindEvent(records, "AppCrashed");
  EXPECT_EQ(crash["properties"]["app_crashed_reason"].asString(), "崩溃");
  const Json::Value task = tracking_testing::FindEvent(records, "VlEventTask");
  EXPECT_EQ(task["properties"]["vl_task_name"].asString(), "崩溃退出");
}
