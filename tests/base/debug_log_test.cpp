#include "base/debug_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/log_masking.h"
#include "log_capture.h"
#include "test_paths.h"

namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  std::vector<std::wstring> Lines() const { return m_Capture.Captured(); }

 private:
  LogCapture m_Capture;
};

std::wstring Padded(unsigned long value, int width) {
  std::wstring text = std::to_wstring(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), L'0');
  return text;
}

TEST_F(DebugLogTest, DebugLog_LineHasPrefixShapeTagLineAndMessage) {
  const int line = __LINE__ + 1;
  LOG_LINE(L"CDownloadInstaller::Start", L"DL_TYPE=%d\r\n", 3);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::wstring& text = lines[0];

  const std::wregex shape(
      LR"(<P(\d{5,})><T(\d{5,})><(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})>\(([^)]*)\)<(\d{4,})>: (.*)\r\n)");
  std::wsmatch match;
  ASSERT_TRUE(std::regex_match(text, match, shape)) << std::string(text.begin(), text.end());
  EXPECT_EQ(match[1].str(), Padded(::GetCurrentProcessId(), 5));
  EXPECT_EQ(match[2].str(), Padded(::GetCurrentThreadId(), 5));
  EXPECT_EQ(match[10].str(), L"CDownloadInstaller::Start");
  EXPECT_EQ(match[11].str(), Padded(line, 4));
  EXPECT_EQ(match[12].str(), L"DL_TYPE=3");
  EXPECT_EQ(std::wstring(LogLinePrefix).size(), 62u);
}

TEST_F(DebugLogTest, DebugLog_PercentInArgumentIsNotReinterpreted) {
  LOG_LINE(L"T::F", L"path=%s\r\n", L"C:\\100%s\\%d%n");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L": path=C:\\100%s\\%d%n\r\n"), std::wstring::npos);
}

TEST_F(DebugLogTest, DebugLog_WidthsAreMinimumsNotTruncations) {
  // A thread id (or any field) wider than its width keeps all its digits.
  DebugLog(LogLinePrefix L"x\r\n", 1, 1234567, 2024, 5, 6, 7, 8, 9, 10, L"Tag", 123456);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], L"<P00001><T1234567><2024-05-06 07:08:09.010>(Tag)<123456>: x\r\n");
}

TEST_F(DebugLogTest, DebugLog_ThreadsEachWriteWholeLines) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) LOG_LINE(L"Worker", L"thread %d line %d\r\n", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 200u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.find(L"<P"), 0u);
    EXPECT_EQ(line.rfind(L"\r\n"), line.size() - 2);
  }
}

TEST_F(DebugLogTest, DebugLog_DefaultSinkReachesDebuggerOutput) {
  SetDebugLogSink(nullptr);  // back to OutputDebugStringW; must not fail without a debugger
  LOG_LINE(L"T::F", L"to the debugger\r\n");
  EXPECT_TRUE(Lines().empty());
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes(1 << 16, '\0');
  DWORD read = 0;
  ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

std::string Utf8(const std::wstring& text) {
  std::string bytes(text.size() * 4, '\0');
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}

// The log file gets exactly the debugger's lines, as UTF-8, after what the
// file already held, and each line can be read while the file is still open.
TEST_F(DebugLogTest, LogFile_AppendsEachLineAsUtf8WhileOpen) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"debug_log_test_" + std::to_wstring(::GetCurrentProcessId()) + L".log";
  HANDLE earlier = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(earlier, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(earlier, "earlier run\n", 12, &written, nullptr);
  ::CloseHandle(earlier);

  ASSERT_TRUE(SetDebugLogFile(path));
  LOG_LINE(L"T::F", L"安装到 \"%s\"\r\n", L"D:\\拓芮 100%");
  const std::string afterFirst = ReadBytes(path);
  std::thread([] { LOG_LINE(L"T::G", L"second\r\n"); }).join();
  SetDebugLogFile(std::wstring());
  LOG_LINE(L"T::H", L"after closing\r\n");

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(afterFirst, "earlier run\n" + Utf8(lines[0]));
  EXPECT_EQ(ReadBytes(path), "earlier run\n" + Utf8(lines[0]) + Utf8(lines[1]));
  ::DeleteFileW(path.c_str());
}

// A log file that cannot be opened is reported once; the lines go on.
TEST_F(DebugLogTest, LogFile_UnwritablePathIsReportedOnceAndLoggingGoesOn) {
  EXPECT_FALSE(SetDebugLogFile(L"Q:\\no such folder\\x\\run.log"));
  LOG_LINE(L"T::F", L"one\r\n");
  LOG_LINE(L"T::F", L"two\r\n");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(L"cannot open the log file"), std::wstring::npos);
  EXPECT_NE(lines[0].find(L"run.log"), std::wstring::npos);
  EXPECT_NE(lines[2].find(L"two"), std::wstring::npos);
  SetDebugLogFile(std::wstring());
}

// A log path where someone planted a second name for another file (a hard
// link), a link to a file, or a link for a folder on the way is refused
// once; the run logs on without the file, and the linked file gets nothing.
TEST_F(DebugLogTest, LogFile_LinkedPathsAreRefusedAndLoggingGoesOn) {
  testing_support::ScratchDir scratch;
  const std::string root = scratch.UnixPath();
  ::CreateDirectoryW(scratch.File("protected").c_str(), nullptr);
  ::CreateDirectoryW(scratch.File("user").c_str(), nullptr);
  const std::wstring target = scratch.File("protected/system.log");
  HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::CloseHandle(file);
  ASSERT_TRUE(testing_support::MakeUnixHardLink(root + "/protected/system.log", root + "/user/hard.log"));
  ASSERT_TRUE(testing_support::MakeUnixLink(root + "/protected/system.log", root + "/user/symbolic.log"));
  ASSERT_TRUE(testing_support::MakeUnixLink(root + "/protected", root + "/user/linked"));

  const std::vector<std::wstring> refused = {scratch.File("user/hard.log"), scratch.File("user/symbolic.log"),
                                             scratch.File("user/linked/system.log"),
                                             scratch.File("user/linked/new.log")};
  for (const std::wstring& path : refused) {
    EXPECT_FALSE(SetDebugLogFile(path)) << std::string(path.begin(), path.end());
    LOG_LINE(L"T::F", L"goes on\r\n");
  }
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2 * refused.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_NE(lines[2 * i].find(L"cannot open the log file"), std::wstring::npos);
    EXPECT_NE(lines[2 * i + 1].find(L"goes on"), std::wstring::npos);
  }
  EXPECT_NE(lines[0].find(L"another name"), std::wstring::npos);
  EXPECT_NE(lines[4].find(L"linked\" resolves to"), std::wstring::npos);
  EXPECT_EQ(ReadBytes(target), "");
  EXPECT_EQ(::GetFileAttributesW(scratch.File("protected/new.log").c_str()), INVALID_FILE_ATTRIBUTES);
  SetDebugLogFile(std::wstring());
}

TEST(DebugLogMasking, UrlCredentialsNeverReachTheLog) {
  struct Case {
    const wchar_t* line;
    const wchar_t* logged;
  };
  const Case cases[] = {
      {L"proxy http://me:secret@proxy:8080 (override)", L"proxy http://***@proxy:8080 (override)"},
      {L"get https://u@host/a@b and ftp://x:y@z", L"get https://***@b and ftp://***@z"},
      {L"proxy http://me:pa/ss@proxy:8080 used", L"proxy http://***@proxy:8080 used"},
      {L"\"http://u:p?w#d@h/\"", L"\"http://***@h/\""},
      {L"mail me@example.com, see http://host/path", L"mail me@example.com, see http://host/path"},
      {L"http://a:b@c http://d@e/", L"http://***@c http://***@e/"},
      {L"no url at all", L"no url at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUrlCredentials(c.line), c.logged);

  LogCapture capture;
  LOG_LINE(L"T::F", L"proxy %S\r\n", "socks5://user:pw@127.0.0.1:1080");
  ASSERT_EQ(capture.Captured().size(), 1u);
  EXPECT_NE(capture.Captured()[0].find(L"proxy socks5://***@127.0.0.1:1080\r\n"), std::wstring::npos);
}

}  // namespace
