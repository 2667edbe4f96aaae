// The main window's progress arithmetic and texts, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "install/install_progress.h"

using namespace InstallProgress;

namespace {

// Truncates each wide character to one byte, which is enough to label a failing row of ASCII
// formats; the one Chinese row prints garbled.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(InstallProgress, DownloadFillsItsShareThenPackageReportsClimbToTheCeiling) {
  // The download owns the first DownloadScale of the bar: half of a 0.7 share is 0.5 × 0.7 = 0.35,
  // shown as 35.
  EXPECT_EQ(DownloadPercent(0.5, 0.7), 35);
  EXPECT_EQ(DownloadPercent(1.0, 0.7), 70);
  EXPECT_EQ(DownloadPercent(0.0, 0.7), 0);
  // Reports out of range stay on the bar.
  EXPECT_EQ(DownloadPercent(std::nan(""), 0.7), 0);
  EXPECT_EQ(DownloadPercent(-0.5, 0.7), 0);
  // The clamp is to the whole bar, not to the download's share: 3.0 × 0.7 = 2.1 would be 210, and
  // is shown as 100.
  EXPECT_EQ(DownloadPercent(3.0, 0.7), 100);
  EXPECT_EQ(PackageProgress().Advance(1e300, 0.7), 100);

  PackageProgress progress;
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i) shown.push_back(progress.Advance(0.0, 0.7));
  // From the download's 70, each report of 0 climbs by 4 or 5 until 97, then stops at 98, so
  // package reports alone do not bring the bar to 100.
  EXPECT_EQ(shown, (std::vector<int>{74, 79, 83, 88, 92, 97, 98, 98}));

  // A package that reports more than the climb moves the bar there, and a
  // smaller report afterwards never moves it back.
  PackageProgress reported;
  // A report is a fraction of the remaining 30 points: 70 + 0.5 × 30 = 85, above where the climb
  // would be.
  EXPECT_EQ(reported.Advance(0.5, 0.7), 85);
  // 0.1 of the remainder would be 73, below the shown 85, so the climb goes on from 85 to 89
  // instead.
  EXPECT_EQ(reported.Advance(0.1, 0.7), 89);
}

TEST(InstallProgress, LayoutFormatIsUsedOnlyWithExactlyOneIntConversion) {
  struct Row {
    const wchar_t* format;
    bool usable;
  } rows[] = {
      {L"%d%%", true},        {L"进度 %3d", true},  {L"%-05i done", true}, {L"%.2d", true},
      {L"", false},           {L"no number", false}, {L"%s", false},        {L"%d %d", false},
      {L"%ls%d", false},      {L"%n", false},        {L"100%", false},      {L"%ld", false},
      {L"%%d", false},        {L"%d%", false},
  };
  // Usable means one %d or %i, with flags, width or precision, and nothing else but doubled
  // percent signs; a length modifier, %n, a lone trailing % or an escaped %%d makes the format
  // unusable.
  for (const Row& row : rows) EXPECT_EQ(IsSingleIntFormat(row.format), row.usable) << Narrow(row.format);

  // An empty or unusable layout text falls back to the built-in wording, and the third argument
  // picks the wording for a long wait.
  EXPECT_EQ(ProgressText(L"", 35, false), L"正在安装中:35%，请稍候...");
  EXPECT_EQ(ProgressText(L"", 35, true), L"正在安装中:35%，请耐心等待...");
  EXPECT_EQ(ProgressText(L"已完成 %d%%", 35, false), L"已完成 35%");
  EXPECT_EQ(ProgressText(L"%s crashes printf", 35, false), L"正在安装中:35%，请稍候...");
  // A layout text longer than the buffer is cut, never overflows.
  EXPECT_EQ(ProgressText(std::wstring(400, L'x') + L"%d", 1, false).size(), kProgressTextSize - 1);
}

TEST(InstallProgress, ElapsedSecondsSurviveTheTickCountWrapping) {
  EXPECT_EQ(ElapsedSeconds(1000, 62000), 61u);
  // The tick count is unsigned and wraps: 60000 − 0xFFFFF000 modulo 2^32 is 64096 ms, truncated to
  // 64 s.
  EXPECT_EQ(ElapsedSeconds(0xFFFFF000u, 60000), 64u);
}

// Free space is printed with two decimals and "G" (12.5 becomes 12.50G), the readable flag picks
// one of two wordings for field 4, and a proxy, when given, adds a sixth field.
TEST(InstallProgress, DiagnosisTextsAreFilledAndCut) {
  EXPECT_EQ(DownloadFailureReason(28, L"LibCurl", 12.5, true, 65536),
            L"1.code=28；2.msg=LibCurl；3.缓存磁盘容量=12.50G；4.缓存读写权限=可读；5.服务器连接状态code=65536");
  EXPECT_NE(DownloadFailureReason(0, L"", 0.0, false, 0).find(L"4.缓存读写权限=无权限"), std::wstring::npos);
  // The proxy of the failed requests, when a proxy setting applied to them.
  EXPECT_EQ(DownloadFailureReason(7, L"LibCurl", 1.0, true, 0, L"http://127.0.0.1:9 (system settings)"),
            L"1.code=7；2.msg=LibCurl；3.缓存磁盘容量=1.00G；4.缓存读写权限=可读；5.服务器连接状态code=0；"
            L"6.代理=http://127.0.0.1:9 (system settings)");
  EXPECT_EQ(FailureReason(1000, L"磁盘已满"), L":1.code=1000；2.msg=磁盘已满");
  // A 500-character message is cut to kReasonSize - 1 characters.
  EXPECT_EQ(FailureReason(1, std::wstring(500, L'x')).size(), kReasonSize - 1);
}

TEST(InstallProgress, FoldersAreComposedAndCheckedBeforeThePipeline) {
  EXPECT_EQ(ComposeChosenFolder(L"D:\\Apps", L"TovrelRezuvOvozuzave"), L"D:\\Apps\\TovrelRezuvOvozuzave");
  // Forward slashes become backslashes and a trailing separator is not doubled, so both spellings
  // and a drive root give one backslash before the name.
  EXPECT_EQ(ComposeChosenFolder(L"D:/Apps/", L"TovrelRezuvOvozuzave"), L"D:\\Apps\\TovrelRezuvOvozuzave");
  EXPECT_EQ(ComposeChosenFolder(L"D:\\", L"TovrelRezuvOvozuzave"), L"D:\\TovrelRezuvOvozuzave");

  // A usable folder loses its trailing backslash, while a bare drive root and the empty string are
  // refused.
  EXPECT_EQ(UsableInstallFolder(L"D:\\Apps\\").value_or(L"-"), L"D:\\Apps");
  EXPECT_EQ(UsableInstallFolder(L"C:\\Program Files\\X").value_or(L"-"), L"C:\\Program Files\\X");
  EXPECT_FALSE(UsableInstallFolder(L"D:\\"));
  EXPECT_FALSE(UsableInstallFolder(L""));
  // "C:\" plus 260 characters is 263 long and is refused, while a path to a network share is
  // accepted.
  EXPECT_FALSE(UsableInstallFolder(L"C:\\" + std::wstring(260, L'a')));
  EXPECT_EQ(UsableInstallFolder(L"\\\\server\\share\\X").value_or(L"-"), L"\\\\server\\share\\X");
  // Relative to the current folder or drive: refused, never created there.
  for (const wchar_t* relative : {L"Apps\\TovrelRezuvOvozuzave", L"D:Apps", L"\\Apps", L".\\Apps"})
    EXPECT_FALSE(UsableInstallFolder(relative)) << relative;
}

}  // namespace
