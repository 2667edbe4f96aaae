#include "install/protocol_child_run.h"

#include <windows.h>

#include <cwchar>

#include "base/child_process.h"
#include "base/confined_files.h"
#include "install/earlier_run.h"
#include "install/child_output_reader.h"
#include "install/held_process_start.h"
#include "install/install_codes.h"
#include "install/output_lines.h"

ChildRunResult RunProtocolChild(const std::wstring& commandLine, HANDLE heldImage, LineProtocolParser& parser,
                                ProtocolReading reading, const Utils::ChildStartOptions& start) {
  ChildRunResult result;
  result.verdict = kVerdictNone;
  Utils::ChildProcess child;
  child.SetStartOptions(start);
  switch (StartHeldProgram(child, commandLine, heldImage)) {
    case HeldStart::NotStarted:
      result.startError = child.StartError();
      return result;
    case HeldStart::ImageMismatch:
      result.end = ChildRunEnd::ImageReplaced;
      return result;
    case HeldStart::Started:
      break;
  }
  // Until it has ended, its folder says that it runs: a later run of a
  // killed installer waits for it (earlier_run.h).
  const std::wstring image = Utils::ResolvedPathOf(heldImage);
  const std::wstring folder = image.substr(0, image.find_last_of(L'\\'));
  EarlierRun::NoteStarted(folder, child.ProcessHandle(), image);

  // Nothing is ever written to the child: it sees the end of its input at
  // once instead of waiting for it for ever.
  child.CloseInput();

  int32_t& verdict = result.verdict;
  const auto keepReading = [&] { return reading == ProtocolReading::ToTheEnd || verdict == kVerdictNone; };
  ChildOutputReader reader(child);
  OutputLineAssembler lines;
  std::string bytes;
  // After the verdict the output is still read to its end, and let go: a
  // child that goes on writing must not block on a full pipe while the
  // runner waits for it.
  while (reader.Read(bytes)) {
    if (!keepReading()) continue;
    const int32_t readVerdict =
        parser.Feed(lines, bytes.data(), bytes.size(), reading == ProtocolReading::UntilVerdict);
    if (readVerdict != kVerdictNone) verdict = readVerdict;
  }
  if (keepReading()) {
    const int32_t lastLineVerdict = parser.Finish(lines);
    if (lastLineVerdict != kVerdictNone) verdict = lastLineVerdict;
  }

  DWORD exitCode = 0;
  if (child.WaitForExit(exitCode)) {
    result.end = ChildRunEnd::Ended;
    result.exitCode = exitCode;
    EarlierRun::NoteEnded(folder);
  } else {
    result.end = ChildRunEnd::WaitFailed;
  }
  return result;
}

EndWithoutVerdict JudgeEndWithoutVerdict(const ChildRunResult& run, const wchar_t* exitCodePrefix,
                                         const wchar_t* waitFailedText) {
  EndWithoutVerdict end;
  if (run.end != ChildRunEnd::Ended) {
    end.value = InstallValue::kWaitFailed;
    end.text = waitFailedText;
  } else if (run.exitCode != 0) {
    wchar_t code[16] = {};
    // Exception statuses (a crash) read as the 0xC... numbers the system documents.
    std::swprintf(code, 16, run.exitCode >= 0xC0000000u ? L"0x%08X" : L"%u", run.exitCode);
    end.value = InstallValue::kExitedWithError;
    end.text = std::wstring(exitCodePrefix) + code;
  } else {
    end.succeeded = true;
    end.value = InstallValue::kEndedWithoutVerdict;
  }
  return end;
}
