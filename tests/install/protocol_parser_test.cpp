// The package's and the uninstaller's output protocols on strings and on
// byte reads, without any process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "install/install_codes.h"
#include "install/output_lines.h"
#include "install/package_output_parser.h"
#include "install/protocol_child_run.h"
#include "install/uninstall_output_parser.h"
#include "report_recorder.h"

namespace {

// One text parsed in a single Parse call, with the reports and the verdict it must give: 0 when no
// verdict, else kVerdictSuccess or kVerdictFailure.
struct ParseRow {
  const char* name;
  std::wstring text;
  std::vector<Report> reports;
  int32_t verdict;
};

// A new parser for each row, so a code page or verdict from one row cannot reach the next.
template <typename Parser>
void CheckRows(const std::vector<ParseRow>& rows) {
  for (const auto& row : rows) {
    ReportRecorder recorder;
    Parser parser(recorder.Callback());
    EXPECT_EQ(parser.Parse(row.text), row.verdict) << row.name;
    EXPECT_EQ(recorder.Reports(), row.reports) << row.name;
  }
}

const std::wstring kFailText = InstallText::kPackageFailed;

// Keys must start the line and match case exactly. Number values take the leading number after
// blanks, with 0 when it is missing or not finite, so "Progress= 0.25x" gives 0.25. State and
// StartupStyle values are trimmed of blanks and CR but keep their case. Text values are kept as
// written, CR included. Error always fails with value 1000, and the last verdict in the text is
// the one returned.
TEST(PackageProtocol, PackageProtocol_EveryKeyAndValueRule) {
  // Exactly kMaxProtocolText characters are kept; one more and the value is reported as empty.
  const std::wstring longest(kMaxProtocolText, L'v');
  // TopShowDetention wraps -1 to 4294967295 but turns a value too large for 32 bits into 0; only
  // the spelling FinsihCloseDetention is read; StartupStyle gives 1 for AutoStartup, 2 for
  // UserStartup and 0 otherwise; InstallVersion is accepted but reports nothing.
  CheckRows<PackageOutputParser>({
      {"progress", L"Progress=0.5", {{IST_CODE_PROGRESS, 0.5, L""}}, 0},
      {"progress blanks and tail", L"Progress= 0.25x", {{IST_CODE_PROGRESS, 0.25, L""}}, 0},
      {"progress no number", L"Progress=abc", {{IST_CODE_PROGRESS, 0.0, L""}}, 0},
      {"progress not finite", L"Progress=nan", {{IST_CODE_PROGRESS, 0.0, L""}}, 0},
      {"inst path keeps CR", L"InstPath=C:\\x\r", {{IST_INFO_INST_PATH, 0.0, L"C:\\x\r"}}, 0},
      {"state success", L"State=Success", {{IST_CODE_SUCCESS, 0.0, L""}}, kVerdictSuccess},
      {"state trimmed", L"State= Success \r", {{IST_CODE_SUCCESS, 0.0, L""}}, kVerdictSuccess},
      {"state case", L"State=success", {}, 0},
      {"state other", L"State=Running", {}, 0},
      {"state fail", L"State=Fail", {{IST_CODE_FAIL, 0.0, kFailText}}, kVerdictFailure},
      {"success then error", L"State=Success\nError=x",
       {{IST_CODE_SUCCESS, 0.0, L""}, {IST_CODE_FAIL, 1000.0, L"x"}}, kVerdictFailure},
      {"last verdict decides", L"Error=x\nState=Success",
       {{IST_CODE_FAIL, 1000.0, L"x"}, {IST_CODE_SUCCESS, 0.0, L""}}, kVerdictSuccess},
      {"error", L"Error=disk full", {{IST_CODE_FAIL, 1000.0, L"disk full"}}, kVerdictFailure},
      {"error empty", L"Error=", {{IST_CODE_FAIL, 1000.0, L""}}, kVerdictFailure},
      {"install version", L"InstallVersion=1.2.3", {}, 0},
      {"exe path", L"ExePath=C:\\p\\a.exe", {{IST_INFO_EXE_PATH, 0.0, L"C:\\p\\a.exe"}}, 0},
      {"start exe", L"StartExe=b.exe", {{IST_INFO_EXE_PATH, 0.0, L"b.exe"}}, 0},
      {"uninst exe path", L"UninstExePath=u1", {{IST_INFO_UNINST_EXE, 0.0, L"u1"}}, 0},
      {"uninst exe", L"UninstExe=u2", {{IST_INFO_UNINST_EXE, 0.0, L"u2"}}, 0},
      {"uninst ep", L"UninstEp=D:\\App\\uninst.ep", {{IST_INFO_UNINST_EP, 0.0, L"D:\\App\\uninst.ep"}}, 0},
      {"top delay", L"TopShowDetention=1500", {{IST_INFO_TOP_DETENTION, 1500.0, L""}}, 0},
      {"top delay no number", L"TopShowDetention=abc", {{IST_INFO_TOP_DETENTION, 0.0, L""}}, 0},
      {"top delay negative", L"TopShowDetention=-1", {{IST_INFO_TOP_DETENTION, 4294967295.0, L""}}, 0},
      {"top delay too large", L"TopShowDetention=99999999999", {{IST_INFO_TOP_DETENTION, 0.0, L""}}, 0},
      {"close delay", L"FinsihCloseDetention=200", {{IST_INFO_CLOSE_DETENTION, 200.0, L""}}, 0},
      {"close delay other spelling", L"FinishCloseDetention=200", {}, 0},
      {"start url", L"StartUrl=https://x.example/a", {{IST_INFO_START_URL, 0.0, L"https://x.example/a"}}, 0},
      {"startup auto", L"StartupStyle= AutoStartup ", {{IST_INFO_STARTUP_STYLE, 1.0, L""}}, 0},
      {"startup user", L"StartupStyle=UserStartup\r", {{IST_INFO_STARTUP_STYLE, 2.0, L""}}, 0},
      {"startup none", L"StartupStyle=NonStartup", {{IST_INFO_STARTUP_STYLE, 0.0, L""}}, 0},
      {"startup unknown", L"StartupStyle=Later", {{IST_INFO_STARTUP_STYLE, 0.0, L""}}, 0},
      {"message", L"Message=hello", {{IST_INFO_MESSAGE, 0.0, L"hello"}}, 0},
      {"message empty", L"Message=", {{IST_INFO_MESSAGE, 0.0, L""}}, 0},
      {"longest value", L"Message=" + longest, {{IST_INFO_MESSAGE, 0.0, longest}}, 0},
      {"too long value", L"Message=" + longest + L"v", {{IST_INFO_MESSAGE, 0.0, L""}}, 0},
      {"key not at start", L" Progress=0.5", {}, 0},
      {"key case", L"progress=0.5", {}, 0},
      {"unknown and empty lines", L"Hello=1\n\n\r\nState", {}, 0},
      {"several lines", L"Progress=0.1\nInstPath=D:\\A\nProgress=1",
       {{IST_CODE_PROGRESS, 0.1, L""}, {IST_INFO_INST_PATH, 0.0, L"D:\\A"}, {IST_CODE_PROGRESS, 1.0, L""}}, 0},
  });
}

// Each row starts from code page 1252, then applies its line. A trimmed UTF8 gives 65001, and a
// leading number is taken, so 936abc gives 936. Any other value resets to 0 rather than keeping
// 1252. Encode is never a verdict, and with a null callback nothing may be reported.
TEST(PackageProtocol, PackageProtocol_EncodeSelectsTheCodePage) {
  struct Row { std::wstring line; uint32_t codePage; };
  const Row rows[] = {
      {L"Encode=UTF8", 65001},  {L"Encode= UTF8 \r", 65001}, {L"Encode=utf8", 0},
      {L"Encode=ACP", 0},       {L"Encode=936", 936},        {L"Encode=936abc", 936},
      {L"Encode=abc", 0},       {L"Encode=-5", 0},           {L"Encode=99999999999", 0},
      {L"Encode=", 0},
  };
  for (const auto& row : rows) {
    PackageOutputParser parser(nullptr);
    parser.Parse(L"Encode=1252");
    EXPECT_EQ(parser.Parse(row.line), 0);
    EXPECT_EQ(parser.CodePage(), row.codePage) << std::string(row.line.begin(), row.line.end());
  }
}

// The uninstall parser knows only Progress, Error and State: Error keeps its text, CR included,
// with value 0.0; State=Fail reports the uninstall failure text; package keys are ignored.
TEST(UninstallProtocol, UninstallProtocol_EveryKeyAndValueRule) {
  CheckRows<UninstallOutputParser>({
      {"progress", L"Progress=0.3", {{UNIST_CODE_PROGRESS, 0.3, L""}}, 0},
      {"progress no number", L"Progress=", {{UNIST_CODE_PROGRESS, 0.0, L""}}, 0},
      {"error", L"Error=files in use\r", {{UNIST_CODE_ERROR, 0.0, L"files in use\r"}}, kVerdictFailure},
      {"state success", L"State= Success", {{UNIST_CODE_SUCCESS, 0.0, L""}}, kVerdictSuccess},
      {"state fail", L"State=Fail", {{UNIST_CODE_ERROR, 0.0, InstallText::kUninstallFailed}}, kVerdictFailure},
      {"state other", L"State=Busy", {}, 0},
      {"package keys are not its own", L"InstPath=D:\\A\nMessage=m\nExePath=x", {}, 0},
      {"last verdict decides", L"State=Fail\nState=Success",
       {{UNIST_CODE_ERROR, 0.0, InstallText::kUninstallFailed}, {UNIST_CODE_SUCCESS, 0.0, L""}}, kVerdictSuccess},
  });
  // Only UTF8 sets a code page here; 936 and ACP both reset the earlier 65001 to 0.
  const struct { std::wstring line; uint32_t codePage; } encodings[] = {
      {L"Encode=UTF8\r", 65001}, {L"Encode=936", 0}, {L"Encode=ACP", 0}};
  for (const auto& row : encodings) {
    UninstallOutputParser parser(nullptr);
    parser.Parse(L"Encode=UTF8");
    parser.Parse(row.line);
    EXPECT_EQ(parser.CodePage(), row.codePage);
  }
}

// Feeds `reads` one by one, as separate pipe reads, then ends the output.
std::vector<Report> FeedReads(LineProtocolParser& parser, ReportRecorder& recorder,
                              const std::vector<std::string>& reads, std::vector<int32_t>* verdicts = nullptr) {
  OutputLineAssembler lines;
  for (const auto& read : reads) {
    const int32_t verdict = parser.Feed(lines, read.data(), read.size());
    if (verdicts) verdicts->push_back(verdict);
  }
  const int32_t last = parser.Finish(lines);
  if (verdicts) verdicts->push_back(last);
  return recorder.Reports();
}

// Bytes are held until their line is complete, so a line or a UTF-8 character split between reads
// is decoded whole; an Encode line changes the decoding from the next line on, even within one
// read; an unknown code page decodes as ANSI; a read is taken as ending at a zero byte.
TEST(PackageProtocol, PackageProtocol_LinesAndCharactersSplitBetweenReadsAreJoined) {
  const std::wstring tuoRui = L"\u62d3\u82ae";  // the product's display name starts so
  struct Row {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Report> reports;
  };
  const Row rows[] = {
      {"verdict split", {"Sta", "te=Fa", "il\n"}, {{IST_CODE_FAIL, 0.0, kFailText}}},
      {"error split in the value", {"Error=disk ", "full\r\n"}, {{IST_CODE_FAIL, 1000.0, L"disk full\r"}}},
      {"utf-8 character split", {"Encode=UTF8\nMessage=\xE6\x8B", "\x93\xE8\x8A\xAE\n"},
       {{IST_INFO_MESSAGE, 0.0, tuoRui}}},
      // The announcement applies to the very next line, even in the same read.
      {"encode then text in one read", {"Encode=UTF8\nMessage=\xE6\x8B\x93\xE8\x8A\xAE\n"},
       {{IST_INFO_MESSAGE, 0.0, tuoRui}}},
      {"gbk", {"Encode=936\r\nMessage=\xCD\xD8\xDC\xC7\n"}, {{IST_INFO_MESSAGE, 0.0, tuoRui}}},
      {"unknown code page reads as ANSI", {"Encode=54321\nError=x\n"}, {{IST_CODE_FAIL, 1000.0, L"x"}}},
      {"last line without line feed", {"Progress=0.5\nState=Succ", "ess"},
       {{IST_CODE_PROGRESS, 0.5, L""}, {IST_CODE_SUCCESS, 0.0, L""}}},
      {"read ends at a zero byte", {std::string("Message=a\0b\n", 12), "\n"}, {{IST_INFO_MESSAGE, 0.0, L"a"}}},
  };
  for (const auto& row : rows) {
    ReportRecorder recorder;
    PackageOutputParser parser(recorder.Callback());
    EXPECT_EQ(FeedReads(parser, recorder, row.reads), row.reports) << row.name;
  }
}

// Read 1 completes only the progress line, giving 0; read 2 completes State=Success and Error=x,
// the last of which gives failure; read 3 completes nothing; Finish parses State=Success and gives
// success.
TEST(PackageProtocol, PackageProtocol_EachReadReturnsTheVerdictOfTheLinesItCompleted) {
  ReportRecorder recorder;
  PackageOutputParser parser(recorder.Callback());
  std::vector<int32_t> verdicts;
  FeedReads(parser, recorder, {"Progress=0.5\nSta", "te=Success\nError=x\n", "State=Success"}, &verdicts);
  EXPECT_EQ(verdicts, (std::vector<int32_t>{0, kVerdictFailure, 0, kVerdictSuccess})) << "the last one ends the output";
}

// Reading until a verdict: a failing package that writes its error and its
// state in one read is reported once, so the user sees one failure dialog;
// a failure after a success in the same read still ends the run as failed.
TEST(PackageProtocol, PackageProtocol_StopAtFailureLeavesTheRestOfTheReadUnparsed) {
  // With the fourth argument true, parsing stops at the first failure in the read: the later
  // State=Fail is never parsed, so one failure is reported, and a success earlier in the same read
  // does not save the run.
  struct Row { const char* read; int32_t verdict; std::vector<Report> reports; };
  const Row rows[] = {
      {"Progress=0.3\nError=disk full\nState=Fail\n", kVerdictFailure,
       {{IST_CODE_PROGRESS, 0.3, L""}, {IST_CODE_FAIL, 1000.0, L"disk full"}}},
      {"State=Success\nError=x\nState=Fail\n", kVerdictFailure,
       {{IST_CODE_SUCCESS, 0.0, L""}, {IST_CODE_FAIL, 1000.0, L"x"}}},
  };
  for (const Row& row : rows) {
    ReportRecorder recorder;
    PackageOutputParser parser(recorder.Callback());
    OutputLineAssembler lines;
    EXPECT_EQ(parser.Feed(lines, row.read, std::strlen(row.read), true), row.verdict) << row.read;
    EXPECT_EQ(recorder.Reports(), row.reports) << row.read;
  }
}

// The same joining holds for the uninstall parser, including a final State line that only Finish
// completes.
TEST(UninstallProtocol, UninstallProtocol_LinesSplitBetweenReadsAreJoined) {
  ReportRecorder recorder;
  UninstallOutputParser parser(recorder.Callback());
  EXPECT_EQ(FeedReads(parser, recorder, {"Progress=0.", "5\nState=F", "ail"}),
            (std::vector<Report>{{UNIST_CODE_PROGRESS, 0.5, L""},
                                 {UNIST_CODE_ERROR, 0.0, InstallText::kUninstallFailed}}));
}

// A pending line of exactly kMaxPendingLine bytes is held; once more bytes arrive without a line
// feed, everything pending, here 2 bytes over the limit, is handed out as one line and nothing is
// left for TakeRest.
TEST(OutputLines, OutputLines_AnEndlessLineIsHandedOutInPieces) {
  OutputLineAssembler lines;
  const std::string block(OutputLineAssembler::kMaxPendingLine, 'x');
  std::string line;
  lines.Append(block.data(), block.size());
  EXPECT_FALSE(lines.NextLine(line));
  lines.Append("yy", 2);
  ASSERT_TRUE(lines.NextLine(line));
  EXPECT_EQ(line.size(), block.size() + 2);
  EXPECT_FALSE(lines.TakeRest(line));
}

}  // namespace

// JudgeEndWithoutVerdict: exit code 0 succeeds with value 1.0; any other code fails with 7.0 and
// the first text followed by the code, 3 in decimal and the crash code as 0x hex; a failed wait
// gives 8.0 with the second text.
TEST(RunEnd, RunEnd_WithoutAVerdictOnlyExitCodeZeroSucceeds) {
  struct Row {
    const char* name;
    ChildRunEnd end;
    uint32_t exitCode;
    bool succeeded;
    double value;
    std::wstring text;
  };
  const Row rows[] = {
      {"exit code 0", ChildRunEnd::Ended, 0, true, 1.0, L""},
      {"exit code 3", ChildRunEnd::Ended, 3, false, 7.0, L"failed, code 3"},
      {"crash", ChildRunEnd::Ended, 0xC0000005u, false, 7.0, L"failed, code 0xC0000005"},
      {"wait failed", ChildRunEnd::WaitFailed, 0, false, 8.0, L"no end"},
  };
  for (const auto& row : rows) {
    // Only the end kind and the exit code are set; the rest of ChildRunResult keeps its defaults.
    ChildRunResult run;
    run.end = row.end;
    run.exitCode = row.exitCode;
    const EndWithoutVerdict end = JudgeEndWithoutVerdict(run, L"failed, code ", L"no end");
    EXPECT_EQ(end.succeeded, row.succeeded) << row.name;
    EXPECT_EQ(end.value, row.value) << row.name;
    EXPECT_EQ(end.text, row.text) << row.name;
  }
}
