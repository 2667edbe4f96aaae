// Every downloader against a server that stops talking: the run ends in
// DL_CODE_FAIL within its limits; and destruction during the stall, or while
// a slow download is under way, returns at once, reports nothing more and
// leaves no file behind, whatever state the downloader is in.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "download/download_codes.h"
#include "download/downloader_factory.h"
#include "download/request_limits.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;
using Clock = std::chrono::steady_clock;

struct Downloader {
  const char* name;
  int32_t downloadType;
};
struct Stall {
  const char* name;
  const char* config;
  bool silent;  // the request itself is never answered
};

constexpr Downloader kDownloaders[] = {{"single-stream", 1}, {"multi-part", 3}, {"system", 2}};
// The system downloader sends no HEAD; for it the silent server is a GET
// that never gets its answer.
constexpr Stall kStalls[] = {
    {"request never answered", R"({"size": 3000000, "silent": ["HEAD", "GET"]})", true},
    {"body stops halfway", R"({"size": 3000000, "stall_after": 100000})", false},
};
// Not a stall: a download that goes on slowly (two parts for the multi-part
// downloader), destroyed once it progressed.
constexpr Stall kSlowDownload = {"slow download", R"({"size": 21000000, "rate": 2000000})", false};

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class StalledServerTest : public ::testing::TestWithParam<std::tuple<Downloader, Stall>> {
 protected:
  void TearDown() override { DownloadLimits::SetForTesting(RequestLimits{}); }

  std::unique_ptr<CDownloader> Make() {
    auto downloader = CreateDownloader(std::get<0>(GetParam()).downloadType, m_Recorder.Callback(),
                                       m_Server.PackageUrl(), m_Folder.File("package.exe"));
    m_Recorder.m_OnRetry = [raw = downloader.get()] { raw->Start(); };
    return downloader;
  }

  // Until the stall has begun: the silent request has arrived, or the body
  // has started to flow.
  bool WaitForStall() {
    if (!std::get<1>(GetParam()).silent) return m_Recorder.WaitForProgress();
    for (int i = 0; i < 100; ++i) {
      for (const auto& entry : m_Server.Log()) {
        if (entry["status"].asInt() == 0) return true;
      }
      Sleep(50);
    }
    return false;
  }

  ScratchDir m_Folder;
  DownloadServer m_Server;
  DownloadRecorder m_Recorder;
};

TEST_P(StalledServerTest, EndsInFailureWithinTheLimits) {
  RequestLimits limits;
  limits.stallSeconds = 2;
  limits.partStallSeconds = 2;
  limits.probeSeconds = 2;
  DownloadLimits::SetForTesting(limits);
  m_Server.Configure(std::get<1>(GetParam()).config);

  auto downloader = Make();
  const auto began = Clock::now();
  downloader->Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd(std::chrono::seconds(90)));
  // libcurl judges the speed over its last seconds, so bytes just before a
  // stall postpone the limit by a few seconds per attempt.
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(60));
  const auto reports = m_Recorder.Reports();
  EXPECT_EQ(reports.back().code, DL_CODE_FAIL);
  downloader.reset();
  EXPECT_EQ(GetFileAttributesW(m_Folder.File("package.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

using DestructionTest = StalledServerTest;

TEST_P(DestructionTest, ReturnsAtOnceAndLeavesNothing) {
  m_Server.Configure(std::get<1>(GetParam()).config);  // the product's limits: the stall outlasts the test
  auto downloader = Make();
  downloader->Start();
  ASSERT_TRUE(WaitForStall());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  const auto began = Clock::now();
  downloader.reset();
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{{DL_CODE_START, 1.0, L""}}));
  EXPECT_TRUE(m_Recorder.StaysQuietFor(std::chrono::milliseconds(500)));
  // Only a killed run leaves its part files (and their record) behind.
  const std::wstring destination = m_Folder.File("package.exe");
  for (const wchar_t* suffix : {L"", L".part", L"_0", L"_1", L".resume"}) {
    EXPECT_FALSE(FileExists(destination + suffix)) << "package.exe" << testing::PrintToString(std::wstring(suffix));
  }
}

std::string RowName(const ::testing::TestParamInfo<StalledServerTest::ParamType>& info) {
  std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryDownloader, StalledServerTest,
                         ::testing::Combine(::testing::ValuesIn(kDownloaders), ::testing::ValuesIn(kStalls)),
                         RowName);
INSTANTIATE_TEST_SUITE_P(EveryDownloader, DestructionTest,
                         ::testing::Combine(::testing::ValuesIn(kDownloaders),
                                            ::testing::Values(kStalls[0], kStalls[1], kSlowDownload)),
                         RowName);

}  // namespace
