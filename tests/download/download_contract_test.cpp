/*
 * Pins, case by case in tables, what the download building blocks return: the digest segment taken
 * from a package URL, file and streamed MD5s, the part-file sink, digest verdicts, redirect
 * judgements, downloader selection and construction, and retry budgets. The central flow is
 * resuming a part file. The file is opened for appending, its kept bytes are fed to an Md5Stream
 * through AppendFile, and then a PartFileSink appends the rest while feeding the same stream.
 * Finish then yields the digest of the whole file. Each case builds its own stream and files, so
 * no state carries over between rows.
 */
#include "download/package_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "base/scoped_file.h"
#include "download/part_file_sink.h"
#include "test_paths.h"

namespace {

// One URL and the exact string GetMd5FromUrl must return for it.
struct UrlCase {
  const char* url;
  const char* expected;
};

TEST(PackageDigest_GetMd5FromUrl, TakesTheSecondToLastSegment) {
  const UrlCase cases[] = {
      {"http://dl.example.com/0cc175b9c0f1b6a831c399e269772661/setup.exe", "0cc175b9c0f1b6a831c399e269772661"},
      {"http://dl.example.com/a/b.exe", "a"},
      {"http://dl.example.com/b.exe", "dl.example.com"},  // single segment: the host
      {"http://dl.example.com/", "dl.example.com"},
      {"http://host/dir/", "dir"},
      {"a/b", ""},       // one slash
      {"/b.exe", ""},
      {"setup.exe", ""},  // no slash
      {"", ""},
      {"file:///C:/pkgs/ABCDEF/setup.exe", "ABCDEF"},  // the form is not checked here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::GetMd5FromUrl(c.url), c.expected) << "url: " << c.url;
  }
}

// write stores the bytes in the scratch folder and returns the path as "Z:" followed by the
// folder's Unix-style path, so GetFileMd5 is tested with that path form.
TEST(PackageDigest_GetFileMd5, HashesFilesAndGivesEmptyOnFailure) {
  testing_support::ScratchDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.File(name).c_str(), std::ios::binary) << bytes;
    return "Z:" + dir.UnixPath() + "/" + name;
  };
  // RFC 1321 test suite, and a file larger than one read block.
  EXPECT_EQ(Utils::GetFileMd5(write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Utils::GetFileMd5(write("abc", "abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Utils::GetFileMd5(write("digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
            "57edf4a22be3c955ac49da2e2107b67a");
  // 3 MiB plus 17 bytes crosses block edges; only the 32-character length is checked here.
  EXPECT_EQ(Utils::GetFileMd5(write("big", std::string(3 * 1024 * 1024 + 17, 'a'))).size(), 32u);

  // An empty path or a missing file gives an empty digest rather than an error.
  EXPECT_EQ(Utils::GetFileMd5(""), "");
  EXPECT_EQ(Utils::GetFileMd5("Z:" + dir.UnixPath() + "/missing"), "");
}

TEST(PackageDigest_Md5Stream, BlocksAndKeptFilePrefixGiveTheFileDigest) {
  testing_support::ScratchDir dir;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  // Multiplying by 131 modulo the prime 251 gives a pattern whose period does not line up with the
  // power-of-two block sizes. A dropped, repeated or misplaced block therefore changes the digest.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  std::ofstream(dir.File("package").c_str(), std::ios::binary) << bytes;
  const std::wstring path = dir.File("package");
  const std::string whole = Utils::GetFileMd5(path);
  ASSERT_EQ(whole.size(), 32u);

  // (bytes of the file hashed from disk first, size of each later block)
  const struct {
    size_t kept;
    size_t block;
  } cases[] = {{0, bytes.size()}, {0, 1}, {0, 65537}, {1, 262144}, {700000, 16384}, {bytes.size(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kept " << c.kept << ", blocks of " << c.block);
    Md5Stream stream;
    // The Reset must discard these 33 bytes; otherwise Bytes would come out 33 higher and the
    // digest would differ.
    stream.Append("left over from an earlier attempt", 33);
    stream.Reset();
    if (c.kept > 0) {
      std::ofstream(dir.File("kept").c_str(), std::ios::binary) << bytes.substr(0, c.kept);
      Utils::ScopedFile kept = Utils::OpenFile(dir.File("kept"), L"rb");
      ASSERT_TRUE(kept && stream.AppendFile(kept.Get()));
    }
    // The std::min clips the last block. For example, with 65537-byte blocks the final Append gets
    // only what remains, so it never reads past the end.
    for (size_t at = c.kept; at < bytes.size(); at += c.block) {
      stream.Append(bytes.data() + at, std::min(c.block, bytes.size() - at));
    }
    // Bytes counts the prefix hashed from disk plus every appended block.
    EXPECT_EQ(stream.Bytes(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(stream.Finish(), whole);
  }
}

// Reads the whole file in 64 KiB pieces. It returns an empty string if the file cannot be opened.
std::string ReadWhole(const std::wstring& path) {
  Utils::ScopedFile file = Utils::OpenFile(path, L"rb");
  std::string bytes;
  char block[65536];
  size_t got = 0;
  while (file && (got = fread(block, 1, sizeof(block), file.Get())) > 0) bytes.append(block, got);
  return bytes;
}

TEST(PartFileSink, FileAndDigestGetEveryByteInOrder) {
  testing_support::ScratchDir dir;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  Md5Stream reference;
  reference.Append(bytes.data(), bytes.size());
  const std::string whole = reference.Finish();

  // (bytes already in the part file, size of each write): single bytes, odd
  // pieces across block edges, whole blocks, everything in one call.
  const struct {
    size_t kept;
    size_t piece;
  } cases[] = {{0, 1}, {0, 65537}, {5, 1024 * 1024}, {1000003, 262144}, {0, bytes.size()}, {bytes.size(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kept " << c.kept << ", pieces of " << c.piece);
    const std::wstring path = dir.File("package.part");
    // trunc rebuilds the part file for each row, so it holds only the first kept bytes.
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes.substr(0, c.kept);
    Md5Stream digest;
    // "ab+" allows reading the kept bytes for the digest and appending the new ones. AppendFile
    // must succeed before the sink takes over the same handle.
    Utils::ScopedFile part = Utils::OpenFile(path, L"ab+");
    ASSERT_TRUE(part && digest.AppendFile(part.Get()));
    {
      PartFileSink sink(part.Get(), &digest);
      for (size_t at = c.kept; at < bytes.size(); at += c.piece) {
        ASSERT_TRUE(sink.Write(bytes.data() + at, std::min(c.piece, bytes.size() - at)));
      }
      EXPECT_TRUE(sink.Finish());
      EXPECT_TRUE(sink.Finish());  // a second call changes nothing
      // Zero unwritten bytes means every byte offered reached the file.
      EXPECT_EQ(sink.Unwritten(), 0);
    }
    part.Reset();
    EXPECT_EQ(digest.Bytes(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(digest.Finish(), whole);
    // Byte-for-byte equality shows the pieces landed in order after the kept prefix.
    EXPECT_TRUE(ReadWhole(path) == bytes);
  }
}

TEST(PartFileSink, AFileThatTakesNothingStopsTheTransferAndHashesNothing) {
  testing_support::ScratchDir dir;
  const std::wstring path = dir.File("read-only.part");
  std::ofstream(path.c_str(), std::ios::binary) << "kept";
  Utils::ScopedFile part = Utils::OpenFile(path, L"rb");  // every write fails
  ASSERT_TRUE(part);
  Md5Stream digest;
  PartFileSink sink(part.Get(), &digest);
  const std::string piece(300 * 1024, 'x');
  bool accepted = true;
  int64_t offered = 0;
  // The failure shows within a few blocks, never as a hang.
  for (int i = 0; i < 64 && accepted; ++i) {
    accepted = sink.Write(piece.data(), piece.size());
    offered += static_cast<int64_t>(piece.size());
  }
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(sink.Finish());
  // Nothing reached the file, so nothing may enter the digest.
  EXPECT_EQ(digest.Bytes(), 0);
  // Every byte it took is known as lost, so that a retry asks for it again.
  EXPECT_GT(sink.Unwritten(), offered - static_cast<int64_t>(piece.size()));
  EXPECT_LE(sink.Unwritten(), offered);
  part.Reset();
  // The refused writes leave the original four bytes untouched.
  EXPECT_EQ(ReadWhole(path), "kept");
}

TEST(PackageDigest_StreamedOrFileMd5, TrustsTheStreamOnlyWhenItCoversTheWholeFile) {
  testing_support::ScratchDir dir;
  std::ofstream(dir.File("package").c_str(), std::ios::binary) << "abc";
  const std::wstring path = dir.File("package");
  const char* const ofFile = "900150983cd24fb0d6963f7d28e17f72";
  const struct {
    const char* streamed;  // bytes the stream saw
    const char* expected;
  } cases[] = {
      {"abc", ofFile},
      // As long as the file: the streamed digest stands, the file is not read again.
      {"xyz", "d16fb36f0911f878998c136191af705e"},
      {"ab", ofFile},     // a write that never reached the disk
      {"abcd", ofFile},
  };
  // The stream's digest is used only when its byte count equals the file size. "xyz" matches the
  // length of "abc", while "ab" and "abcd" force hashing the file from disk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streamed);
    Md5Stream stream;
    stream.Append(c.streamed, strlen(c.streamed));
    EXPECT_EQ(StreamedOrFileMd5(stream, path), c.expected);
  }
}

TEST(PackageDigest_CompareDigest, Verdicts) {
  const std::string abc = "900150983cd24fb0d6963f7d28e17f72";
  const struct {
    std::string expected, actual;
    DigestVerdict verdict;
  } cases[] = {
      {abc, abc, DigestVerdict::Matches},
      {abc, "d16fb36f0911f878998c136191af705e", DigestVerdict::Differs},
      {"900150983CD24FB0D6963F7D28E17F72", abc, DigestVerdict::Differs},
      {abc, "", DigestVerdict::Differs},  // the file could not be hashed: not checked, so refused
      {"", abc, DigestVerdict::NoDigest},
      {abc + "0", abc, DigestVerdict::NoDigest},
  };
  // Comparison is exact and case-sensitive. An expected value that is empty or not 32 characters
  // gives NoDigest, and an empty actual digest gives Differs.
  for (const auto& c : cases) {
    EXPECT_EQ(CompareDigest(c.expected, c.actual), c.verdict) << c.expected << " / " << c.actual;
  }
}

}  // namespace

#include "download/redirect_policy.h"

TEST(RedirectPolicy, JudgesEachHop) {
  using RedirectPolicy::Verdict;
  const struct {
    const char* name;
    const char* from;
    const char* to;
    int hop;
    Verdict verdict;
  } cases[] = {
      {"http to https", "http://a/x", "https://b/y", 1, Verdict::Follow},
      {"https to https", "https://a/x", "https://b/y", 3, Verdict::Follow},
      {"http to http", "http://a/x", "http://b/y", 1, Verdict::Follow},
      {"https to http", "https://a/x", "http://b/y", 1, Verdict::Downgrade},
      {"schemes in capitals", "HTTPS://a/x", "Http://b/y", 1, Verdict::Downgrade},
      {"the tenth hop", "https://a/x", "https://b/y", 10, Verdict::Follow},
      {"the eleventh hop", "https://a/x", "https://b/y", 11, Verdict::TooManyHops},
      {"to a file", "http://a/x", "file:///C:/x.exe", 1, Verdict::NotWeb},
      {"to ftp", "http://a/x", "ftp://b/y", 1, Verdict::NotWeb},
  };
  // Each hop is judged on its own. Scheme names compare without regard to case, https to http is a
  // Downgrade, hop 10 is still followed while hop 11 is refused, and any non-web scheme is NotWeb.
  for (const auto& c : cases) EXPECT_EQ(RedirectPolicy::JudgeRedirect(c.from, c.to, c.hop), c.verdict) << c.name;
}

#include "download/downloader_selection.h"

TEST(DownloaderSelection, MapsDownloadTypes) {
  const struct {
    int32_t type;
    DownloaderKind kind;
  } cases[] = {{1, DownloaderKind::SingleStream}, {0, DownloaderKind::SingleStream},
               {4, DownloaderKind::SingleStream}, {-3, DownloaderKind::SingleStream},
               {2, DownloaderKind::System},       {3, DownloaderKind::MultiPart}};
  // Only 2 and 3 pick other kinds; every other value, including 0, 4 and negatives, gives
  // SingleStream.
  for (const auto& c : cases) EXPECT_EQ(DownloaderKindFor(c.type), c.kind) << "type " << c.type;
}

#include "download/curl_downloader.h"
#include "download/downloader_factory.h"
#include "download/mt_curl_downloader.h"
#include "download/win_downloader.h"

TEST(DownloaderFactory, BuildsTheSelectedDownloader) {
  const auto noReports = [](int32_t, double, const wchar_t*) {};
  const std::wstring url = L"http://127.0.0.1:9/software/340";
  const std::wstring path = L"C:\\nonexistent-folder\\package.exe";
  // Start is never called; only the dynamic type of each returned downloader is checked.
  EXPECT_NE(dynamic_cast<CWinDownloader*>(CreateDownloader(2, noReports, url, path).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMTCurlDownloader*>(CreateDownloader(3, noReports, url, path).get()), nullptr);
  EXPECT_NE(dynamic_cast<CCurlDownloader*>(CreateDownloader(1, noReports, url, path).get()), nullptr);
}

#include "download/retry_policy.h"

TEST(RetryPolicy, BudgetChargesPartialFilesLessAndRetryOnceThenFails) {
  const struct {
    const char* name;
    int32_t result;
    int chargesUntilSpent;
  } cases[] = {
      {"partial file", CURLE_PARTIAL_FILE, 12},
      {"stall (time-out): a second one ends the run", CURLE_OPERATION_TIMEDOUT, 2},
      {"own result", -998, 6},
  };
  for (const auto& c : cases) {
    RetryBudget budget;
    int charges = 0;
    // The cap of 100 ends the loop even if a budget never runs out. Partial-file results allow 12
    // charges, time-outs 2 and other results 6.
    while (budget.Left() && charges < 100) {
      budget.Charge(c.result);
      ++charges;
    }
    EXPECT_EQ(charges, c.chargesUntilSpent) << c.name;
  }

  // RetryOnce asks for one retry, then reports failure on every later call.
  RetryOnce retryOnce;
  EXPECT_EQ(retryOnce.NextCode(), DL_CODE_RETRY);
  EXPECT_EQ(retryOnce.NextCode(), DL_CODE_FAIL);
  EXPECT_EQ(retryOnce.NextCode(), DL_CODE_FAIL);
}
