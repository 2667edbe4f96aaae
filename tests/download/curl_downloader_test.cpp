/*
 * Runs CCurlDownloader end to end against a local download server configured for each test. It
 * covers dropped connections with range resumes, servers that ignore ranges, failure statuses,
 * digest checks, an unwritable destination, file URLs, destruction during a retry, and TLS trust.
 * DownloadRecorder gathers the reports from the downloader's callback, and the fixture's Download
 * makes it answer DL_CODE_RETRY by calling Start again. Each expectation is then the exact list of
 * code, value and text reports. SetUp installs a length-probe reporter that fills a shared
 * mutex-guarded list, and TearDown removes it.
 */
#include "download/curl_downloader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "download/download_codes.h"
#include "download/length_probe_report.h"
#include "download/package_digest.h"
#include "download/downloader_factory.h"
#include "download/tls_trust.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

// In every expected list here, the closing report of a run carries this text, whatever its code.
const std::wstring kLibCurl = DownloadText::kLibCurl;

// Any attributes at all count as existing, so a folder at the path reads as present too.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::mutex g_ProbeReportsLock;
std::vector<std::wstring> g_ProbeReports;
void RecordProbeReport(const std::wstring& reason) {
  std::lock_guard<std::mutex> hold(g_ProbeReportsLock);
  g_ProbeReports.push_back(reason);
}

class CurlDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLengthProbeReporter(&RecordProbeReport);
    // Cleared under the same lock the reporter takes, so a report arriving from another thread
    // cannot interleave with the clear.
    std::lock_guard<std::mutex> hold(g_ProbeReportsLock);
    g_ProbeReports.clear();
  }
  void TearDown() override { SetLengthProbeReporter(nullptr); }

  std::wstring Destination() const { return m_Folder.File("package.exe"); }

  // Runs one download to its end, restarting once from inside DL_CODE_RETRY
  // as the pipeline does.
  std::vector<Report> Download(const std::wstring& url) {
    // The assignment destroys the previous downloader, whose run has already ended.
    m_Downloader = std::make_unique<CCurlDownloader>(m_Recorder->Callback(), url, Destination());
    // Captures this rather than the pointer, so a retry restarts whichever downloader the fixture
    // holds at that moment.
    m_Recorder->m_OnRetry = [this] { m_Downloader->Start(); };
    m_Downloader->Start();
    EXPECT_TRUE(m_Recorder->WaitForEnd()) << "the download did not end";
    return m_Recorder->Reports();
  }

  ScratchDir m_Folder;
  DownloadServer m_Server;
  std::unique_ptr<DownloadRecorder> m_Recorder = std::make_unique<DownloadRecorder>();
  std::unique_ptr<CCurlDownloader> m_Downloader;
};

TEST_F(CurlDownloaderTest, ResumesAfterDroppedConnectionsAndChecksTheDigest) {
  // Three drops of 700000 bytes each cut three attempts short; the fourth attempt finishes the
  // 3000000 bytes.
  const auto info = m_Server.Configure(R"({"size": 3000000, "drop_after": 700000, "drop_times": 3})");
  LogCapture log;

  const auto reports = Download(m_Server.PackageUrl());

  EXPECT_EQ(reports, (std::vector<Report>{{DL_CODE_START, 1.0, L""}, {DL_CODE_SUCCESS, 0.0, kLibCurl}}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
  EXPECT_FALSE(FileExists(Destination() + L".part"));
  // One log line per dropped connection, matching the three drops.
  EXPECT_EQ(LogCapture::Count(L"CurlDownLoader Code=18"), 3u);
  // Each resumed attempt asks only for the bytes still missing.
  const auto gets = m_Server.FileGets(info["final_path"].asString());
  ASSERT_EQ(gets.size(), 4u);
  EXPECT_TRUE(gets[0]["range"].isNull());
  // Each offset is the previous one plus 700000, the bytes the part file had kept so far.
  EXPECT_EQ(gets[1]["range"].asString(), "bytes=700000-");
  EXPECT_EQ(gets[2]["range"].asString(), "bytes=1400000-");
  EXPECT_EQ(gets[3]["range"].asString(), "bytes=2100000-");
  // Every fraction stays within (0, 1] across all four attempts, so resuming neither resets
  // progress to zero nor overshoots it.
  for (double fraction : m_Recorder->Progress()) {
    EXPECT_GT(fraction, 0.0);
    EXPECT_LE(fraction, 1.0);
  }
  // Every report came from the downloader's worker, not from this thread.
  for (DWORD thread : m_Recorder->ReportingThreads()) EXPECT_NE(thread, GetCurrentThreadId());
}

TEST_F(CurlDownloaderTest, ServerThatIgnoresRangesAfterADropIsFetchedAgainFromTheStart) {
  // A single drop at 700000 bytes, after which the server answers the ranged resume with the whole
  // file instead.
  const auto info = m_Server.Configure(R"({"size": 3000000, "no_ranges": true, "drop_after": 700000})");

  const auto reports = Download(m_Server.PackageUrl());

  EXPECT_EQ(reports, (std::vector<Report>{{DL_CODE_START, 1.0, L""}, {DL_CODE_SUCCESS, 0.0, kLibCurl}}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
  // The resume is answered with the whole package; the attempt after it asks
  // for no range and keeps everything.
  const auto gets = m_Server.FileGets(info["final_path"].asString());
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[1]["range"].asString(), "bytes=700000-");
  EXPECT_TRUE(gets[2]["range"].isNull());
}

TEST_F(CurlDownloaderTest, FailureSequences) {
  struct Case {
    const char* name;
    const char* config;
    std::vector<Report> expected;
    size_t retryLogLines;  // "CurlDownLoader Code=" lines
    size_t fileGets;       // transfer requests for the package file
  };
  // Each case has five retry log lines. The 404 probe and the package one byte under 1 MiB both
  // end with -998 and no transfer request. The 404 on the transfer itself ends with 22 after six
  // gets of the file.
  const Case cases[] = {
      {"404 on every probe: no usable length", R"({"status": 404})",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_FAIL, -998.0, kLibCurl}}, 5, 0},
      {"404 on the transfer", R"({"get_status": 404})",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_FAIL, 22.0, kLibCurl}}, 5, 6},
      {"package under 1 MiB is never fetched", R"({"size": 1048575})",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_FAIL, -998.0, kLibCurl}}, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder for each case, so reports from the previous case do not show up in this
    // one's list.
    m_Recorder = std::make_unique<DownloadRecorder>();
    const auto info = m_Server.Configure(c.config);
    LogCapture log;
    // Counted relative to the starting value, so lines already in the capture do not skew the
    // difference.
    const size_t before = LogCapture::Count(L"CurlDownLoader Code=");
    EXPECT_EQ(Download(m_Server.PackageUrl()), c.expected);
    EXPECT_EQ(LogCapture::Count(L"CurlDownLoader Code=") - before, c.retryLogLines);
    EXPECT_EQ(m_Server.FileGets(info["final_path"].asString()).size(), c.fileGets);
    EXPECT_FALSE(FileExists(Destination()));
    // Destroyed before the next case replaces the recorder whose callback this downloader holds.
    m_Downloader.reset();
  }
  // The length probes told tracking about the 404s.
  std::lock_guard<std::mutex> hold(g_ProbeReportsLock);
  // Only the presence of the 404 reason is checked, not how many times it was reported.
  EXPECT_NE(std::find(g_ProbeReports.begin(), g_ProbeReports.end(), LengthProbeReason(404)), g_ProbeReports.end());
}

TEST_F(CurlDownloaderTest, DigestOutcomes) {
  const std::wstring missing = DownloadText::kDigestMissing;
  const std::wstring mismatch = DownloadText::kDigestMismatch;
  struct Case {
    const char* digest;
    std::vector<Report> expected;
  };
  const Case cases[] = {
      // No digest in the final URL: nothing checked the package, and fetching
      // it again cannot change that.
      {"none", {{DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, missing}, {DL_CODE_FAIL, 0.0, kLibCurl}}},
      // A mismatch asks for one retry; the second mismatch fails for good.
      {"wrong",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_RETRY, 0.0, kLibCurl},
        {DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_FAIL, 0.0, kLibCurl}}},
      // Digests compare case-sensitively: an upper-case one never matches.
      {"upper",
       {{DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_RETRY, 0.0, kLibCurl},
        {DL_CODE_START, 1.0, L""}, {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_FAIL, 0.0, kLibCurl}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digest);
    m_Recorder = std::make_unique<DownloadRecorder>();
    // 1500000 bytes, above the 1 MiB floor, with the digest variant named by the case.
    m_Server.Configure(std::string(R"({"size": 1500000, "digest": ")") + c.digest + "\"}");
    EXPECT_EQ(Download(m_Server.PackageUrl()), c.expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // no third run follows
    // The count still matching after the wait shows that no run started after the final report.
    EXPECT_EQ(m_Recorder->Reports().size(), c.expected.size());
    m_Downloader.reset();
  }
}

TEST_F(CurlDownloaderTest, DestinationThatCannotBeReplacedFailsTheDownload) {
  const auto info = m_Server.Configure(R"({"size": 1100000})");
  // A folder at the destination path cannot be replaced by the finished part file.
  ASSERT_TRUE(CreateDirectoryW(Destination().c_str(), nullptr));
  // The failure value is the client's own constant, not one of libcurl's codes.
  const double unwritable = CurlClient::kDestinationUnwritable;
  EXPECT_EQ(Download(m_Server.PackageUrl()),
            (std::vector<Report>{{DL_CODE_START, 1.0, L""}, {DL_CODE_FAIL, unwritable, kLibCurl}}));
  // Later attempts find the part file complete and only try to put it in place.
  EXPECT_EQ(m_Server.FileGets(info["final_path"].asString()).size(), 1u);
}

TEST_F(CurlDownloaderTest, DownloadsAFileUrl) {
  const auto info = m_Server.Configure(R"({"size": 1200000})");
  const std::string md5 = info["md5"].asString();
  // The file's folder is named by its digest, as on the download server.
  ScratchDir source;
  CreateDirectoryW(source.File(md5).c_str(), nullptr);
  // The package bytes come from the server itself, so the local copy has the same md5 the digest
  // check expects.
  const std::string bytes = m_Server.Server().Get(info["final_path"].asString()).body;
  ASSERT_EQ(bytes.size(), 1200000u);
  std::ofstream(source.File(md5 + "\\setup.exe").c_str(), std::ios::binary) << bytes;

  // Built from the folder's Unix-style path behind a Z: drive letter, the same form the TLS tests
  // use for certificate paths.
  const std::wstring url = L"file:///Z:" + DownloadServer::Widen(source.UnixPath() + "/" + md5 + "/setup.exe");
  EXPECT_EQ(Download(url), (std::vector<Report>{{DL_CODE_START, 1.0, L""}, {DL_CODE_SUCCESS, 0.0, kLibCurl}}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), md5);
}

TEST_F(CurlDownloaderTest, DestructionDuringARetryCallbackStartsNoFurtherRun) {
  // The wrong digest makes the first run end with DL_CODE_RETRY, which is where the callback below
  // runs.
  const auto info = m_Server.Configure(R"({"size": 1500000, "digest": "wrong"})");
  m_Downloader = std::make_unique<CCurlDownloader>(m_Recorder->Callback(), m_Server.PackageUrl(), Destination());
  CCurlDownloader* downloader = m_Downloader.get();
  std::promise<void> retrying;
  // The pipeline's answer to DL_CODE_RETRY, late: destruction has begun.
  m_Recorder->m_OnRetry = [&] {
    retrying.set_value();
    // The 300 ms sleep lets reset() on the test thread begin destruction before the late Start is
    // called.
    Sleep(300);
    downloader->Start();
  };
  m_Downloader->Start();
  // Waits up to 60 seconds for the first run to reach its retry.
  ASSERT_EQ(retrying.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  m_Downloader.reset();
  // Longer than the callback's sleep, so a run started by the late Start would have time to report
  // or reach the server.
  Sleep(700);
  EXPECT_EQ(m_Recorder->Reports().back().code, DL_CODE_RETRY);
  // Only the first run's transfer reached the server and no part file remains, so the late Start
  // did nothing.
  EXPECT_EQ(m_Server.FileGets(info["final_path"].asString()).size(), 1u);
  EXPECT_FALSE(FileExists(Destination() + L".part"));
}

class CurlDownloaderTlsTest : public ::testing::Test {
 protected:
  // Clears the CA override after every test, whether it passed or failed, so later tests get the
  // default trust.
  void TearDown() override { DownloadTls::SetCaFileForTesting(""); }
};

TEST_F(CurlDownloaderTlsTest, VerifiesTheServerCertificate) {
  DownloadServer server({"--tls"});
  const auto info = server.Configure(R"({"size": 1100000})");
  ScratchDir folder;
  const std::wstring destination = folder.File("package.exe");
  // CA paths use the Z: drive form of the server folder's Unix path.
  const std::string certificates = "Z:" + server.Server().Folder().UnixPath();

  // A certificate from a CA the client does not trust: refused, nothing kept.
  DownloadTls::SetCaFileForTesting(certificates + "/unrelated-ca.pem");
  {
    DownloadRecorder recorder;
    CCurlDownloader downloader(recorder.Callback(), server.PackageUrl(), destination);
    downloader.Start();
    ASSERT_TRUE(recorder.WaitForEnd());
    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().code, DL_CODE_FAIL);
  }
  EXPECT_FALSE(FileExists(destination));
  EXPECT_FALSE(FileExists(destination + L".part"));
  // No get of the package file at all: the untrusted certificate stopped the download before any
  // transfer.
  EXPECT_EQ(server.FileGets(info["final_path"].asString()).size(), 0u);

  // The same server, trusted: the transfer goes through.
  DownloadTls::SetCaFileForTesting(certificates + "/server-ca.pem");
  DownloadRecorder recorder;
  CCurlDownloader downloader(recorder.Callback(), server.PackageUrl(), destination);
  downloader.Start();
  ASSERT_TRUE(recorder.WaitForEnd());
  EXPECT_EQ(recorder.Reports().back(), (Report{DL_CODE_SUCCESS, 0.0, kLibCurl}));
  EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
}

// An https package URL whose server redirects to plain http, where anyone on
// the path could answer with another program (and a digest to match it):
// neither libcurl downloader asks the http server for anything.
TEST_F(CurlDownloaderTlsTest, RedirectFromHttpsToHttpIsRefused) {
  DownloadServer plain;
  plain.Configure(R"({"size": 1100000})");
  DownloadServer server({"--tls"});
  const std::wstring target = plain.PackageUrl();
  // The TLS server's location points at the plain server's package URL, narrowed from the wide
  // string one character at a time.
  server.Configure(R"({"size": 1100000, "location": ")" + std::string(target.begin(), target.end()) + "\"}");
  DownloadTls::SetCaFileForTesting("Z:" + server.Server().Folder().UnixPath() + "/server-ca.pem");
  // The same refusal is checked for both downloader types against the same redirecting server.
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    ScratchDir folder;
    const std::wstring destination = folder.File("package.exe");
    LogCapture log;
    DownloadRecorder recorder;
    auto downloader = CreateDownloader(type, recorder.Callback(), server.PackageUrl(), destination);
    downloader->Start();
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.Reports().back().code, DL_CODE_FAIL);
    EXPECT_FALSE(FileExists(destination));
    EXPECT_GE(LogCapture::Count(L"redirect 1 refused"), 1u);
  }
  // Checked after both runs: the plain server's request log stays empty.
  EXPECT_EQ(plain.Log().size(), 0u);
}

}  // namespace
