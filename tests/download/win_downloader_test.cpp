/*
 * Tests the system downloader and the bind callback that bridges its progress notifications into
 * the report callback. The bridge tests check how progress maps to fractions, the code page it
 * asks for, and what happens after an abort. The fixture tests cover a whole download and a second
 * Start on the same object, URL preparation for http and file URLs, rejection of a package without
 * a digest or behind an https-to-http redirect, and three spaced attempts against a dead server.
 * They also cover cut transfers, error pages and empty bodies, each ending in DL_CODE_FAIL with no
 * file left behind.
 */
#include "download/win_downloader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "download/download_codes.h"
#include "download/package_digest.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

// All reports from this downloader carry the system service's name as their text.
const std::wstring kSystem = DownloadText::kUrlDownloadToFile;
const Report kStart{DL_CODE_START, 1.0, L""};
const Report kSuccess{DL_CODE_SUCCESS, 0.0, kSystem};

// Polls every 50 ms, up to 300 times (about 15 seconds). It serves the second run on a recorder
// that has already seen one end, where the report count marks completion.
bool WaitForReports(DownloadRecorder& recorder, size_t count) {
  for (int i = 0; i < 300 && recorder.Reports().size() < count; ++i) Sleep(50);
  return recorder.Reports().size() >= count;
}

TEST(CBindCallback, ReportsEveryNotificationWithAKnownMaximum) {
  DownloadRecorder recorder;
  CWinDownloader::CBindCallback bridge;
  bridge.SetCallback(recorder.Callback());

  // When the maximum is 0, no fraction is reported at all.
  EXPECT_EQ(bridge.OnProgress(5, 0, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);  // maximum 0: nothing
  EXPECT_EQ(bridge.OnProgress(5, 10, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);
  // Progress past the maximum is not clamped: 30 of 10 becomes 3.0.
  EXPECT_EQ(bridge.OnProgress(30, 10, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);  // passed on unchecked
  // Values above the 32-bit signed range still give 1.0, so the ratio is taken without overflow.
  EXPECT_EQ(bridge.OnProgress(4000000000u, 4000000000u, BINDSTATUS_DOWNLOADINGDATA, L""), S_OK);
  // The three reported fractions are 5/10, 30/10 and 4000000000/4000000000.
  EXPECT_EQ(recorder.Progress(), (std::vector<double>{0.5, 3.0, 1.0}));

  BINDINFO info{};
  info.cbSize = sizeof(info);
  DWORD flags = 0;
  bridge.GetBindInfo(&flags, &info);
  EXPECT_EQ(info.dwCodePage, 65001u);

  // After Abort, every progress call returns E_ABORT and reports nothing.
  bridge.Abort();
  EXPECT_EQ(bridge.OnProgress(6, 10, BINDSTATUS_DOWNLOADINGDATA, L""), E_ABORT);
  EXPECT_EQ(recorder.Progress().size(), 3u);
}

TEST(CWinDownloader, PreparesTheUrlForTheService) {
  // In an http URL a space becomes '+' and a non-ASCII character becomes its percent-encoded UTF-8
  // bytes. A file URL passes through unchanged.
  EXPECT_EQ(CWinDownloader::PrepareUrl(L"http://h/a b/包.exe"), L"http://h/a+b/%E5%8C%85.exe");
  EXPECT_EQ(CWinDownloader::PrepareUrl(L"file:///C:/a b/包.exe"), L"file:///C:/a b/包.exe");
}

class CWinDownloaderTest : public ::testing::Test {
 protected:
  std::wstring Destination() const { return m_Folder.File("package.exe"); }

  ScratchDir m_Folder;
  DownloadRecorder m_Recorder;
};

TEST_F(CWinDownloaderTest, DownloadsAndRunsAgainOnASecondStart) {
  DownloadServer server;
  const auto info = server.Configure(R"({"size": 1500000})");
  CWinDownloader downloader(m_Recorder.Callback(), server.PackageUrl(), Destination());
  downloader.Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd());
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{kStart, kSuccess}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
  EXPECT_FALSE(m_Recorder.Progress().empty());
  // Reports arrive on other threads, so Start does not block the caller for the transfer.
  for (DWORD thread : m_Recorder.ReportingThreads()) EXPECT_NE(thread, GetCurrentThreadId());

  // A later installation attempt gets a download of its own.
  DeleteFileW(Destination().c_str());
  // Because the file was deleted first, the second matching digest proves a new download on the
  // same object.
  downloader.Start();
  ASSERT_TRUE(WaitForReports(m_Recorder, 4));
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{kStart, kSuccess, kStart, kSuccess}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
}

TEST_F(CWinDownloaderTest, HttpUrlReachesTheServerEncoded) {
  DownloadServer server;
  // The path as the server must see it: UTF-8 bytes percent-encoded, the
  // space as "+".
  const auto info = server.Configure(R"({"size": 300000, "package_path": "/my+%E5%8C%85/340"})");
  // The URL keeps its raw space and character. The server serves only the encoded path, so a
  // success shows the encoding happened.
  const std::wstring url = DownloadServer::Widen(server.Server().BaseUrl()) + L"/my 包/340";
  CWinDownloader downloader(m_Recorder.Callback(), url, Destination());
  downloader.Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd());
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{kStart, kSuccess}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
}

TEST_F(CWinDownloaderTest, FileUrlReachesTheServiceUnchanged) {
  ScratchDir source;
  const std::string bytes(200000, 'x');
  std::ofstream(source.File("package").c_str(), std::ios::binary) << bytes;
  // The file's folder is named by its digest, as on the download server.
  const std::string md5 = Utils::GetFileMd5(source.File("package"));
  // The file is moved into a folder named by its own MD5, as the final download URL names the
  // digest.
  ASSERT_TRUE(CreateDirectoryW(source.File(md5).c_str(), nullptr));
  ASSERT_TRUE(MoveFileW(source.File("package").c_str(), source.File(md5 + "/a b.exe").c_str()));
  // Turns the scratch folder's Unix path into a file URL on drive Z:, keeping the space in the
  // file name.
  const std::wstring url = L"file:///Z:" + DownloadServer::Widen(source.UnixPath() + "/" + md5) + L"/a b.exe";
  CWinDownloader downloader(m_Recorder.Callback(), url, Destination());
  downloader.Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd());
  EXPECT_EQ(m_Recorder.Reports(), (std::vector<Report>{kStart, kSuccess}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), md5);
}

// The system downloader holds the package to the same checks as the
// libcurl ones: the digest its final URL names, and no redirect from https
// to http (Wine's service reports each redirect, as Windows' does).
TEST_F(CWinDownloaderTest, PackageWithoutDigestOrFromADowngradedRedirectFails) {
  DownloadServer plain;
  plain.Configure(R"({"size": 300000})");
  const std::wstring plainUrl = plain.PackageUrl();
  DownloadServer secure({"--tls"});
  // The https server redirects to the plain http package URL.
  secure.Configure(R"({"size": 300000, "location": ")" + std::string(plainUrl.begin(), plainUrl.end()) + "\"}");
  DownloadServer undigested;
  undigested.Configure(R"({"size": 300000, "digest": "none"})");
  const struct {
    const char* name;
    std::wstring url;
    std::wstring reason;
  } rows[] = {
      {"no digest in the final URL", undigested.PackageUrl(), DownloadText::kWinDigestMissing},
      {"https to http", secure.PackageUrl(), L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DownloadRecorder recorder;
    CWinDownloader downloader(recorder.Callback(), row.url, Destination());
    downloader.Start();
    ASSERT_TRUE(recorder.WaitForEnd());
    const auto reports = recorder.Reports();
    EXPECT_EQ(reports.back().code, DL_CODE_FAIL);
    if (!row.reason.empty()) {
      EXPECT_EQ(reports[reports.size() - 2], (Report{DL_CODE_REASON, 0.0, row.reason}));
    }
    EXPECT_EQ(GetFileAttributesW(Destination().c_str()), INVALID_FILE_ATTRIBUTES);
  }
  // The redirect to http is refused before any request reaches the plain server.
  EXPECT_EQ(plain.Log().size(), 0u) << "nothing was asked of the http server";
}

TEST_F(CWinDownloaderTest, ServerThatIsDownGetsThreeAttemptsASecondApart) {
  std::string downUrl;
  {
    DownloadServer gone;
    // Leaving the scope closes this server, so the URL points at a port where nothing listens.
    downUrl = gone.Server().BaseUrl() + "/software/340";
  }  // nothing listens on its port any more
  // The package URL redirects to the server that is down, so each attempt
  // shows up here first.
  DownloadServer server;
  server.Configure(R"({"location": ")" + downUrl + "\"}");
  CWinDownloader downloader(m_Recorder.Callback(), server.PackageUrl(), Destination());
  const auto began = std::chrono::steady_clock::now();
  downloader.Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd());
  const auto took = std::chrono::steady_clock::now() - began;

  const auto reports = m_Recorder.Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], kStart);
  EXPECT_EQ(reports[1].code, DL_CODE_FAIL);
  // A negative value is the failing HRESULT.
  EXPECT_LT(reports[1].value, 0.0) << "a COM failure code";
  EXPECT_EQ(reports[1].text, kSystem);
  // Each of the three attempts is followed by its one-second pause.
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::seconds(8));
  std::vector<double> attempts;
  for (const auto& entry : server.Log()) {
    if (entry["method"].asString() == "GET" && entry["path"].asString() == "/software/340") {
      attempts.push_back(entry["time"].asDouble());
    }
  }
  // Only the GETs of the redirecting path are counted; each of the three attempts makes one.
  ASSERT_EQ(attempts.size(), 3u);
  for (size_t i = 1; i < attempts.size(); ++i) {
    // Consecutive attempts must be 0.9 to 2.5 seconds apart.
    EXPECT_GE(attempts[i] - attempts[i - 1], 0.9) << "attempt " << i;
    EXPECT_LT(attempts[i] - attempts[i - 1], 2.5) << "attempt " << i;
  }
}

TEST_F(CWinDownloaderTest, TransferCutShortIsAFailedAttempt) {
  DownloadServer server;
  // Up to ten answers are cut after 1000 bytes, so every one of the three attempts is cut.
  const auto info = server.Configure(R"({"size": 300000, "drop_after": 1000, "drop_times": 10})");
  CWinDownloader downloader(m_Recorder.Callback(), server.PackageUrl(), Destination());
  downloader.Start();
  ASSERT_TRUE(m_Recorder.WaitForEnd());
  EXPECT_EQ(m_Recorder.Reports(),
            (std::vector<Report>{kStart, {DL_CODE_FAIL, static_cast<double>(INET_E_DOWNLOAD_FAILURE), kSystem}}));
  // The three GETs are the three attempts; none succeeded.
  EXPECT_EQ(server.FileGets(info["final_path"].asString()).size(), 3u);
}

// The service answers S_OK for an error page and for an empty body; neither
// is a package, and nothing of them stays at the destination.
TEST_F(CWinDownloaderTest, ErrorStatusAndEmptyBodyAreFailedAttempts) {
  struct Case {
    const char* name;
    const char* config;
    // Each attempt must log this text once.
    const wchar_t* judged;  // the status the attempts were judged with
  };
  const Case cases[] = {
      {"404 with an error page", R"({"size": 300000, "get_status": 404})", L"HTTP status 404"},
      {"200 with an empty body", R"({"size": 0})", L"HTTP status 200"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // Counts are compared as differences, so lines from the previous case do not add up.
    const size_t judgedBefore = LogCapture::Count(c.judged);
    DownloadServer server;
    const auto info = server.Configure(c.config);
    DownloadRecorder recorder;
    CWinDownloader downloader(recorder.Callback(), server.PackageUrl(), Destination());
    downloader.Start();
    ASSERT_TRUE(recorder.WaitForEnd()) << c.name;
    EXPECT_EQ(recorder.Reports(), (std::vector<Report>{kStart,
                                                       {DL_CODE_FAIL, static_cast<double>(INET_E_DOWNLOAD_FAILURE),
                                                        kSystem}}))
        << c.name;
    EXPECT_EQ(server.FileGets(info["final_path"].asString()).size(), 3u) << c.name;
    EXPECT_EQ(GetFileAttributesW(Destination().c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    EXPECT_EQ(LogCapture::Count(c.judged) - judgedBefore, 3u) << c.name;
  }
}

}  // namespace
