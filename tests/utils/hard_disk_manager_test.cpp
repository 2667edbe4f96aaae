/*
 * Checks HardDiskManager against a real scratch folder and a drive that does not exist. The
 * success test reads the byte counters after CheckFreeSpace; the failure test swaps the debug-log
 * sink to capture the single line logged with the system error code.
 */
#include "utils/hard_disk_manager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "test_paths.h"

namespace {

// Filled by CaptureSink while it is the installed sink; cleared at the start of the test that
// reads it.
std::vector<std::wstring> g_Lines;
void CaptureSink(const wchar_t* line) { g_Lines.emplace_back(line); }

TEST(HardDiskManager, CheckFreeSpace_FillsCountersForAFolder) {
  testing_support::ScratchDir scratch;
  Utils::HardDiskManager disk;
  // Counters read zero until a check succeeds.
  EXPECT_EQ(disk.AvailableBytes(), 0u);
  ASSERT_TRUE(disk.CheckFreeSpace(scratch.WindowsPath() + L"\\"));
  EXPECT_GT(disk.TotalBytes(), 0u);
  EXPECT_LE(disk.AvailableBytes(), disk.TotalBytes());
  EXPECT_LE(disk.TotalFreeBytes(), disk.TotalBytes());
}

TEST(HardDiskManager, CheckFreeSpace_FailureLogsTheSystemError) {
  g_Lines.clear();
  const DebugLogSink previous = SetDebugLogSink(&CaptureSink);
  Utils::HardDiskManager disk;
  const bool ok = disk.CheckFreeSpace(L"Q:\\no\\such\\drive\\");
  // The error is read straight after the call, before the sink is restored, so the number compared
  // is the failed call's.
  const DWORD error = ::GetLastError();
  SetDebugLogSink(previous);
  EXPECT_FALSE(ok);
  // A failed check leaves the counters at zero.
  EXPECT_EQ(disk.TotalBytes(), 0u);
  ASSERT_EQ(g_Lines.size(), 1u);
  EXPECT_NE(g_Lines[0].find(L"(Utils::HardDiskManager::CheckFreeSpace)"), std::wstring::npos);
  EXPECT_NE(g_Lines[0].find(L": HardDiskManager::CheckFreeSpace FAIL code=" + std::to_wstring(error) + L"\r\n"),
            std::wstring::npos)
      << std::string(g_Lines[0].begin(), g_Lines[0].end());
}

}  // namespace
