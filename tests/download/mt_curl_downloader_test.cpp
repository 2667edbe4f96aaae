/*
 * Tests the multi-part libcurl downloader against a configurable local download server. The tests
 * cover how a package length splits into byte ranges, which ranges are requested on a first run
 * and on a resumed run, and the report sequence passed to the callback. They also cover digest and
 * destination failures, servers that ignore ranges, stalls, and TLS verification both directly and
 * through a proxy. Each fixture test calls Reset, configures the server and runs Download until
 * the recorder sees an end. It then compares the server's GET log and the joined file's MD5 with
 * what the configuration returned. Retries run from the recorder's DL_CODE_RETRY hook, which calls
 * Start again on the same downloader.
 */
#include "download/mt_curl_downloader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "download/download_codes.h"
#include "download/file_size.h"
#include "download/package_digest.h"
#include "download/part_split.h"
#include "download/tls_trust.h"
#include "utils/system_proxy.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

const std::wstring kLibCurl = DownloadText::kLibCurl;
// Every run reports a start first, with value 1.0 and no text.
const Report kStart{DL_CODE_START, 1.0, L""};
// A success carries the libcurl name as its text and 0.0 as its value.
const Report kSuccess{DL_CODE_SUCCESS, 0.0, kLibCurl};
// 20 × 1048576 bytes; by the split table below, this is the smallest length that becomes two
// parts.
constexpr int32_t kTwentyMiB = 20971520;

// Any attribute result counts as existing, so a directory at the path also counts.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Below kTwentyMiB the package is one range covering everything. From kTwentyMiB up, the first
// part is always 0..10485759 and the second part runs to length-1, so even 104857600 gets no third
// part. A length of zero gives no ranges.
TEST(PartSplit, AtMostTwoRangesTheLastTakingTheRemainder) {
  struct Case {
    int32_t length;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  const Case cases[] = {
      {300, {{0, 299}}},
      {kTwentyMiB - 1, {{0, kTwentyMiB - 2}}},
      {kTwentyMiB, {{0, 10485759}, {10485760, kTwentyMiB - 1}}},
      {kTwentyMiB + 1, {{0, 10485759}, {10485760, kTwentyMiB}}},  // odd: part 1 one byte more
      {104857600, {{0, 52428799}, {52428800, 104857599}}},
      {0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int32_t, int32_t>> actual;
    // Both ends are inclusive, so (0, 299) covers 300 bytes.
    for (const auto& range : SplitPackage(c.length)) actual.emplace_back(range.first, range.last);
    EXPECT_EQ(actual, c.ranges) << "length " << c.length;
  }
}

// The result is how many bytes of a block of the given size, starting at the first argument, fall
// at or before the part's inclusive last byte, clamped at zero. For example, offset 5 with last
// byte 9 leaves 9 - 5 + 1 = 5.
TEST(PartSplit, BytesWithinPart) {
  EXPECT_EQ(BytesWithinPart(0, 9, 10), 10);   // last byte exactly the part's last: whole block
  EXPECT_EQ(BytesWithinPart(9, 9, 1), 1);     // a final block of one byte
  EXPECT_EQ(BytesWithinPart(5, 9, 10), 5);    // past the end: only what belongs
  EXPECT_EQ(BytesWithinPart(10, 9, 10), 0);   // already full
}

class MTCurlDownloaderTest : public ::testing::Test {
 protected:
  std::wstring Destination() const { return m_Folder.File("package.exe"); }
  // Part files are the destination with "_0" or "_1" appended; finished runs must leave neither
  // behind.
  std::wstring PartFile(int index) const { return Destination() + L"_" + std::to_wstring(index); }

  void Begin() {
    m_Downloader = std::make_unique<CMTCurlDownloader>(m_Recorder->Callback(), m_Server.PackageUrl(), Destination());
    // The default hook is installed only if the test set none, so tests that inspect files at the
    // retry point keep their own lambda. Both hooks restart the same downloader from inside the
    // callback.
    if (!m_Recorder->m_OnRetry) m_Recorder->m_OnRetry = [this] { m_Downloader->Start(); };
    m_Downloader->Start();
  }
  // Runs one download to its end, restarting from inside DL_CODE_RETRY as
  // the pipeline does.
  std::vector<Report> Download() {
    Begin();
    EXPECT_TRUE(m_Recorder->WaitForEnd()) << "the download did not end";
    return m_Recorder->Reports();
  }
  // The downloader is destroyed first, then the recorder whose callback it was given is replaced.
  // The next Begin then binds a new downloader to the new recorder.
  void Reset() {
    m_Downloader.reset();
    m_Recorder = std::make_unique<DownloadRecorder>();
  }
  // Collects the Range header of every GET the server logged for the package's final path. Sorting
  // gives a fixed order no matter which part's thread asked first.
  std::vector<std::string> FileRanges(const Json::Value& info) {
    std::vector<std::string> ranges;
    for (const auto& get : m_Server.FileGets(info["final_path"].asString())) ranges.push_back(get["range"].asString());
    std::sort(ranges.begin(), ranges.end());
    return ranges;
  }

  ScratchDir m_Folder;
  DownloadServer m_Server;
  std::unique_ptr<DownloadRecorder> m_Recorder = std::make_unique<DownloadRecorder>();
  std::unique_ptr<CMTCurlDownloader> m_Downloader;
};

TEST_F(MTCurlDownloaderTest, FetchesEachRangeOnceAndJoinsThem) {
  struct Case {
    int32_t size;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {kTwentyMiB, {"bytes=0-10485759", "bytes=10485760-20971519"}},
      {kTwentyMiB - 1, {"bytes=0-20971518"}},
      {kTwentyMiB + 1, {"bytes=0-10485759", "bytes=10485760-20971520"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Reset();
    const auto info = m_Server.Configure("{\"size\": " + std::to_string(c.size) + "}");
    // Only the start and the success appear here; progress fractions are checked separately below.
    EXPECT_EQ(Download(), (std::vector<Report>{kStart, kSuccess}));
    // Each range is fetched exactly once. At kTwentyMiB - 1 the package is a single GET of bytes
    // 0..20971518.
    EXPECT_EQ(FileRanges(info), c.ranges);
    EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
    EXPECT_FALSE(FileExists(PartFile(0)));
    EXPECT_FALSE(FileExists(PartFile(1)));
    for (double fraction : m_Recorder->Progress()) EXPECT_TRUE(fraction > 0.0 && fraction <= 1.0) << fraction;
    // Every report came from another thread, so the transfer does not run on the thread that
    // called Start.
    for (DWORD thread : m_Recorder->ReportingThreads()) EXPECT_NE(thread, GetCurrentThreadId());
  }
}

TEST_F(MTCurlDownloaderTest, RunAfterAFailureWithProgressFetchesOnlyTheMissingRange) {
  // Part 0 arrives slowly enough for progress to be reported; part 1 breaks
  // after 3 MB and then fails every attempt.
  const std::string size = std::to_string(kTwentyMiB + 1);
  // Part 0 is rate-limited, so progress gets reported. Part 1's first answer is cut after 3000000
  // bytes, and every later one answers 500, which forces the retry.
  m_Server.Configure("{\"size\": " + size + R"(, "range_rules": [
      {"to": 10485760, "rate": 4000000},
      {"from": 10485760, "drop_after": 3000000, "times": 1},
      {"from": 10485760, "status": 500}]})");
  // A value of -1 means the retry hook never ran.
  int64_t part0 = -1, part1 = -1;
  Json::Value info;
  // Part file sizes are read before the restart, showing what the failed run kept. Reconfiguring
  // clears the server log, so FileRanges below sees only the second run.
  m_Recorder->m_OnRetry = [&] {
    part0 = FileSize(PartFile(0));
    part1 = FileSize(PartFile(1));
    info = m_Server.Configure("{\"size\": " + size + "}");  // the server recovers; its log starts anew
    m_Downloader->Start();
  };

  EXPECT_EQ(Download(), (std::vector<Report>{kStart, {DL_CODE_RETRY, 22.0, kLibCurl}, kStart, kSuccess}));
  EXPECT_FALSE(m_Recorder->Progress().empty());
  // Part 0 holds its full 10485760 bytes at the retry, so it counts as complete.
  EXPECT_EQ(part0, 10485760);
  // Part 1 must have kept bytes for the resumed range to start past its beginning. With 3000000
  // bytes kept, for example, the second run asks for bytes=13485760-20971520.
  ASSERT_GT(part1, 0);
  // Part 0 was complete and is not asked for again; part 1 continues.
  EXPECT_EQ(FileRanges(info), (std::vector<std::string>{"bytes=" + std::to_string(10485760 + part1) + "-" +
                                                        std::to_string(kTwentyMiB)}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
  EXPECT_FALSE(FileExists(PartFile(0)));
  EXPECT_FALSE(FileExists(PartFile(1)));
}

TEST_F(MTCurlDownloaderTest, RunAfterAFailureWithoutProgressStartsAfresh) {
  // Part 1 receives a few bytes (well under one percent) before both parts
  // fail for good.
  const std::string size = std::to_string(kTwentyMiB + 1);
  // Part 0 always fails. Part 1 gets at most 50000 of its 10485761 bytes (about 0.48 percent)
  // once, then fails too.
  m_Server.Configure("{\"size\": " + size + R"(, "range_rules": [
      {"to": 10485760, "status": 500},
      {"from": 10485760, "drop_after": 50000, "times": 1},
      {"from": 10485760, "status": 500}]})");
  bool partFilesLeft = true;
  Json::Value info;
  m_Recorder->m_OnRetry = [&] {
    // Records whether any part file survived into the retry.
    partFilesLeft = FileExists(PartFile(0)) || FileExists(PartFile(1));
    info = m_Server.Configure("{\"size\": " + size + "}");
    m_Downloader->Start();
  };

  EXPECT_EQ(Download(), (std::vector<Report>{kStart, {DL_CODE_RETRY, 22.0, kLibCurl}, kStart, kSuccess}));
  // With so little progress, the part files are gone before the retry, so the second run asks for
  // both full ranges again.
  EXPECT_FALSE(partFilesLeft);
  EXPECT_EQ(FileRanges(info), (std::vector<std::string>{"bytes=0-10485759", "bytes=10485760-20971520"}));
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
}

TEST_F(MTCurlDownloaderTest, DigestOutcomes) {
  const std::wstring missing = DownloadText::kMtDigestMissing;
  const std::wstring mismatch = DownloadText::kMtDigestMismatch;
  struct Case {
    const char* digest;
    std::vector<Report> expected;
    size_t fileGets;
  };
  const Case cases[] = {
      {"none", {kStart, {DL_CODE_REASON, 0.0, missing}, {DL_CODE_FAIL, 0.0, kLibCurl}}, 1},
      // A mismatch asks for one retry, which downloads everything again; the
      // second mismatch fails for good.
      {"wrong",
       {kStart, {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_RETRY, 0.0, kLibCurl}, kStart,
        {DL_CODE_REASON, 0.0, mismatch}, {DL_CODE_FAIL, 0.0, kLibCurl}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digest);
    Reset();
    // At 300000 bytes the package is a single part, so every GET asks for bytes=0-299999.
    const auto info = m_Server.Configure(std::string(R"({"size": 300000, "digest": ")") + c.digest + "\"}");
    LogCapture log;
    const std::wstring retried = L"finish recv, md5 chaek failed retry once.";
    const std::wstring failed = L"finish recv, md5 chaek failed and retry failed.";
    // Counts are taken before the run and only the difference is checked, so lines logged by
    // earlier cases do not count.
    const size_t retriedBefore = LogCapture::Count(retried), failedBefore = LogCapture::Count(failed);
    EXPECT_EQ(Download(), c.expected);
    // The pause gives any stray further run time to report before the count is checked against the
    // expected list.
    Sleep(600);  // no further run follows
    EXPECT_EQ(m_Recorder->Reports().size(), c.expected.size());
    // With a wrong digest, the first mismatch logs the retry line and the second logs the failure
    // line, one each. With no digest, neither line appears.
    const size_t mismatchRuns = std::string(c.digest) == "wrong" ? 1 : 0;
    EXPECT_EQ(LogCapture::Count(retried) - retriedBefore, mismatchRuns);
    EXPECT_EQ(LogCapture::Count(failed) - failedBefore, mismatchRuns);
    EXPECT_EQ(FileRanges(info), std::vector<std::string>(c.fileGets, "bytes=0-299999"));
    // The destination exists only after a success; a failed digest leaves no file.
    EXPECT_EQ(FileExists(Destination()), c.expected.back().code == DL_CODE_SUCCESS);
    EXPECT_FALSE(FileExists(PartFile(0)));
  }
}

// A directory occupies the destination, so the final replacement fails. The first failure asks for
// a retry, which downloads everything again, and the second failure is final. Only the part file
// is checked afterwards, because the directory itself still exists.
TEST_F(MTCurlDownloaderTest, DestinationThatCannotBeReplacedFailsTheDownload) {
  const auto info = m_Server.Configure(R"({"size": 300000, "digest": "none"})");
  ASSERT_TRUE(CreateDirectoryW(Destination().c_str(), nullptr));
  const Report retry{DL_CODE_RETRY, 0.0, kLibCurl};
  const Report fail{DL_CODE_FAIL, 0.0, kLibCurl};
  EXPECT_EQ(Download(), (std::vector<Report>{kStart, retry, kStart, fail}));
  EXPECT_EQ(FileRanges(info), std::vector<std::string>(2, "bytes=0-299999"));
  EXPECT_FALSE(FileExists(PartFile(0)));
}

TEST_F(MTCurlDownloaderTest, ProbeWithoutUsableLengthFailsAtOnce) {
  const Report fail{DL_CODE_FAIL, 0.0, kLibCurl};
  // The cases are a 404, a 255-byte package and an answer without a length. Each ends right after
  // the start, and no ranged GET is ever sent.
  const char* configs[] = {R"({"status": 404})", R"({"size": 255})", R"({"no_length": true})"};
  for (const char* config : configs) {
    SCOPED_TRACE(config);
    Reset();
    const auto info = m_Server.Configure(config);
    EXPECT_EQ(Download(), (std::vector<Report>{kStart, fail}));
    EXPECT_TRUE(FileRanges(info).empty());
  }
}

TEST_F(MTCurlDownloaderTest, ServersThatDoNotKeepToTheRange) {
  struct Case {
    const char* name;
    const char* config;
    std::vector<Report> expected;
  };
  const Case cases[] = {
      // Part 0 receives 1000 bytes past its end: it keeps its own bytes and
      // counts as complete.
      {"more than the range", R"({"size": 20971521, "extra_bytes": 1000})", {kStart, kSuccess}},
      // Every answer is the whole package from byte 0: part 1 must not store
      // it as its range, even with no digest to catch the damage.
      {"ranges ignored", R"({"size": 20971521, "no_ranges": true, "digest": "none"})",
       {kStart, {DL_CODE_RETRY, 23.0, kLibCurl}, kStart, {DL_CODE_FAIL, 23.0, kLibCurl}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const auto info = m_Server.Configure(c.config);
    EXPECT_EQ(Download(), c.expected);
    if (c.expected.back().code == DL_CODE_SUCCESS) {
      EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
      // Even with the surplus bytes, the package still took exactly two GETs.
      EXPECT_EQ(FileRanges(info).size(), 2u);
    } else {
      // The failed run leaves nothing at the destination.
      EXPECT_FALSE(FileExists(Destination()));
    }
  }
}

TEST_F(MTCurlDownloaderTest, StalledPartEndsItsAttemptAndResumes) {
  // The body stops once, after 100000 bytes, for 30 seconds.
  const auto info = m_Server.Configure(R"({"size": 300000, "stall_after": 100000, "stall_times": 1, "stall_seconds": 30})");
  LogCapture log;
  const size_t before = LogCapture::Count(L"CurlDownLoader Code=28");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(Download(), (std::vector<Report>{kStart, kSuccess}));
  const auto took = std::chrono::steady_clock::now() - began;
  // libcurl measures the speed over the last few seconds, so the burst
  // before the stall delays the limit by about that long.
  EXPECT_GE(took, std::chrono::seconds(5));
  // Finishing well under the 30-second stall shows the attempt was ended rather than waited out.
  EXPECT_LT(took, std::chrono::seconds(20));
  // Exactly one attempt ends with this logged code, and it is the stalled one.
  EXPECT_EQ(LogCapture::Count(L"CurlDownLoader Code=28") - before, 1u);
  const auto ranges = FileRanges(info);
  // The resumed request starts at byte 100000, so the bytes received before the stall were kept.
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=100000-299999"), ranges.end());
  EXPECT_EQ(Utils::GetFileMd5(Destination()), info["md5"].asString());
}

class MTCurlDownloaderTlsTest : public ::testing::Test {
 protected:
  // Restores the default CA file and proxy choice, so later tests are not affected.
  void TearDown() override {
    DownloadTls::SetCaFileForTesting("");
    Utils::ResetProxyChoicesForTesting();
  }

  // One download trusting an unrelated CA (refused), then one trusting the
  // server's own (complete and intact).
  static void ExpectOnlyTheServerCaAccepted(DownloadServer& server, const Json::Value& info) {
    ScratchDir folder;
    const std::wstring destination = folder.File("package.exe");
    const std::string certificates = "Z:" + server.Server().Folder().UnixPath();
    struct Case {
      const char* caFile;
      int32_t outcome;
    };
    // The refused run goes first, so the single logged GET and the file checked afterwards must
    // both come from the trusted run.
    const Case cases[] = {{"/unrelated-ca.pem", DL_CODE_FAIL}, {"/server-ca.pem", DL_CODE_SUCCESS}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.caFile);
      DownloadTls::SetCaFileForTesting(certificates + c.caFile);
      DownloadRecorder recorder;
      CMTCurlDownloader downloader(recorder.Callback(), server.PackageUrl(), destination);
      downloader.Start();
      ASSERT_TRUE(recorder.WaitForEnd());
      EXPECT_EQ(recorder.Reports().back().code, c.outcome);
    }
    EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
    // Only one GET reached the package: the refused run never got past the handshake to request
    // it.
    EXPECT_EQ(server.FileGets(info["final_path"].asString()).size(), 1u);
  }
};

TEST_F(MTCurlDownloaderTlsTest, VerifiesTheServerCertificate) {
  DownloadServer server({"--tls"});
  ExpectOnlyTheServerCaAccepted(server, server.Configure(R"({"size": 300000})"));
}

// Through a proxy an https download is a CONNECT tunnel, and the package's
// certificate is still checked end to end: the proxy cannot vouch for it.
TEST_F(MTCurlDownloaderTlsTest, ThroughAProxyTheCertificateIsStillVerified) {
  DownloadServer server({"--tls"});
  testing_support::TestServer proxy("connect_proxy.py");
  // Proxy settings are reset in TearDown.
  ASSERT_TRUE(Utils::SetProxyOverride("http://127.0.0.1:" + std::to_string(proxy.Port())));
  ExpectOnlyTheServerCaAccepted(server, server.Configure(R"({"size": 300000})"));
  // The proxy's control endpoint returns a log of the tunnels it opened; one must name the package
  // server's port on localhost.
  const std::string tunnels = proxy.Get("/__control/log").body;
  EXPECT_NE(tunnels.find("localhost:" + std::to_string(server.Server().Port())), std::string::npos) << tunnels;
}

}  // namespace
