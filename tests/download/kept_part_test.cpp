// A program run killed halfway through the download leaves its part file;
// the next run continues it only for the same package, and fetches a package
// that changed in between whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "download/download_codes.h"
#include "download/downloader_factory.h"
#include "download/file_size.h"
#include "download/package_digest.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

struct Downloader {
  const char* name;
  int32_t downloadType;
  const wchar_t* partSuffix;  // of the part file the first bytes go to
};
const Downloader kDownloaders[] = {{"single-stream", 1, L".part"}, {"multi-part", 3, L"_0"}};

// Starts a program run of the downloader and kills it once its part file
// holds at least `bytes`; the part file's size when it died.
int64_t KillRunAfter(const Downloader& d, const std::wstring& url, const std::wstring& destination, int64_t bytes) {
  std::wstring command = L"\"" + testing_support::UnixToWindowsPath(TOVREL_DOWNLOAD_CHILD) + L"\" " +
                         std::to_wstring(d.downloadType) + L" \"" + url + L"\" \"" + destination + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start the download run";
    return -1;
  }
  const std::wstring part = destination + d.partSuffix;
  for (int waited = 0; waited < 30000 && FileSize(part) < bytes; waited += 20) Sleep(20);
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return FileSize(part);
}

// The server logs a request once it ended: the killed run's own request must
// be in the log before the next run's log begins.
void WaitForTheKilledRequest(DownloadServer& server, const Json::Value& info) {
  for (int waited = 0; waited < 10000 && server.FileGets(info["final_path"].asString()).empty(); waited += 50) {
    Sleep(50);
  }
}

TEST(KeptPart, TheNextRunAsksOnlyForTheRestOfTheSamePackage) {
  for (const auto& d : kDownloaders) {
    SCOPED_TRACE(d.name);
    ScratchDir folder;
    const std::wstring destination = folder.File("package.exe");
    DownloadServer server;
    constexpr int64_t kSize = 4000000;
    auto info = server.Configure(R"({"size": 4000000, "rate": 1500000})");
    const int64_t kept = KillRunAfter(d, server.PackageUrl(), destination, kSize / 2);
    ASSERT_GE(kept, kSize / 2);
    ASSERT_LT(kept, kSize);
    WaitForTheKilledRequest(server, info);

    info = server.Configure(R"({"size": 4000000})");  // the log starts anew
    DownloadRecorder recorder;
    auto downloader = CreateDownloader(d.downloadType, recorder.Callback(), server.PackageUrl(), destination);
    downloader->Start();
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.Reports().back().code, DL_CODE_SUCCESS);
    EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
    const auto gets = server.FileGets(info["final_path"].asString());
    ASSERT_EQ(gets.size(), 1u);
    const std::string rest = "bytes=" + std::to_string(kept) + "-";
    EXPECT_EQ(gets[0]["range"].asString().substr(0, rest.size()), rest);
    // Conditional on the version the kept bytes came from.
    EXPECT_FALSE(gets[0]["if_range"].asString().empty());
  }
}

TEST(KeptPart, APackageThatChangedMeanwhileIsFetchedWhole) {
  struct Change {
    const char* name;
    const char* before;
    const char* after;
    std::vector<int32_t> outcome;
  };
  const Change changes[] = {
      // A new package has a new digest, so a new final URL.
      {"new package", R"({"size": 4000000, "rate": 1500000})", R"({"size": 4000000, "variant": 1})",
       {DL_CODE_START, DL_CODE_SUCCESS}},
      // The same URL with other bytes: only the server's validator tells.
      // Both are served under the replacement's digest ("@" below).
      {"file replaced under the same URL", R"({"size": 4000000, "rate": 1500000, "digest": "@"})",
       R"({"size": 4000000, "variant": 1, "digest": "@"})", {DL_CODE_START, DL_CODE_SUCCESS}},
  };
  // The digest of the replacement package, which the same-URL row names in
  // its final URL before and after the change.
  std::string replacementDigest;
  {
    DownloadServer server;
    replacementDigest = server.Configure(R"({"size": 4000000, "variant": 1})")["md5"].asString();
  }
  const auto withDigest = [&](std::string config) {
    const size_t at = config.find('@');
    if (at != std::string::npos) config.replace(at, 1, replacementDigest);
    return config;
  };
  for (const auto& d : kDownloaders) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(d.name) + ", " + change.name);
      ScratchDir folder;
      const std::wstring destination = folder.File("package.exe");
      DownloadServer server;
      const auto before = server.Configure(withDigest(change.before));
      ASSERT_GT(KillRunAfter(d, server.PackageUrl(), destination, 2000000), 0);
      WaitForTheKilledRequest(server, before);

      const auto info = server.Configure(withDigest(change.after));
      DownloadRecorder recorder;
      auto downloader = CreateDownloader(d.downloadType, recorder.Callback(), server.PackageUrl(), destination);
      downloader->Start();
      ASSERT_TRUE(recorder.WaitForEnd());
      std::vector<int32_t> codes;
      for (const auto& report : recorder.Reports()) codes.push_back(report.code);
      EXPECT_EQ(codes, change.outcome);
      EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
      const auto gets = server.FileGets(info["final_path"].asString());
      ASSERT_EQ(gets.size(), 1u);
      // The multi-part downloader always names its (single) range.
      const std::string range = gets[0]["range"].asString();
      EXPECT_TRUE(range.empty() || range == "bytes=0-3999999") << range;
    }
  }
}

}  // namespace
