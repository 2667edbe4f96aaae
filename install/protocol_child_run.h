#pragma once

// One run of a program that speaks a line protocol (the package, the
// previous uninstaller): starts it hidden, feeds its output to the parser,
// which reports as it goes, and waits without limit for it to end. The
// child's standard input is closed (it reads its end at once) and its
// standard error is read and dropped. Runs on
// the calling runner's thread; the child never outlives the call.

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/child_process.h"
#include "install/line_protocol_parser.h"

enum class ProtocolReading {
  UntilVerdict,  // stop parsing once a verdict is seen (within a read, at a failure);
                 // the rest of the output is still read, and dropped
  ToTheEnd,      // parse until the output ends, whatever it says
};

enum class ChildRunEnd {
  NotStarted,     // the pipes or the process could not be created; nothing was parsed
  ImageReplaced,  // the process was created from another file than the held one and ended unrun
  Ended,       // the child ended; its exit code is known
  WaitFailed,  // the child started, but its end or exit code could not be had
};

struct ChildRunResult {
  ChildRunEnd end = ChildRunEnd::NotStarted;
  int32_t verdict = 0;  // the last verdict seen (kVerdictNone when there was none)
  uint32_t exitCode = 0;  // meaningful when `end` is Ended
  uint32_t startError = 0;  // the system's error when `end` is NotStarted (0: not known)
};

// `heldImage` is the checked program file, held open by the caller until
// this returns: the child runs only when its image is that file
// (held_process_start.h). `start`: its current folder and environment
// (child_environment.h).
ChildRunResult RunProtocolChild(const std::wstring& commandLine, HANDLE heldImage, LineProtocolParser& parser,
                                ProtocolReading reading, const Utils::ChildStartOptions& start);

// What a run that printed no verdict amounts to: success only when the
// program ended with exit code 0 (programs that do not speak the protocol);
// otherwise a failure with its value and reason text.
struct EndWithoutVerdict {
  bool succeeded = false;
  double value = 0.0;
  std::wstring text;
};

// `exitCodePrefix` is followed by the exit code, in hexadecimal when it is
// an exception status (0xC0000005), otherwise in decimal; `waitFailedText`
// stands for a run whose end could not be waited for.
EndWithoutVerdict JudgeEndWithoutVerdict(const ChildRunResult& run, const wchar_t* exitCodePrefix,
                                         const wchar_t* waitFailedText);
