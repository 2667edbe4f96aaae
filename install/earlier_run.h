#pragma once

// What a run of the installer that was killed may have left running: the
// package or the old uninstaller's copy, started from a working folder
// (working_folder.h) and going on by itself once its installer is gone.
// Each run notes the program it starts in that folder ("running.txt":
// process id, start time, image) and removes the note when the program has
// ended; a later run that finds a note of a program still running waits for
// it before it starts a program of its own, so that two never run at once.
//
// Used on the runners' threads (noting) and the pipeline's (asking); no
// shared state. The note is replaced whole (base/confined_files.h): a kill
// leaves the old note or the new one.

#include <windows.h>

#include <string>

#include "base/scoped_handle.h"

namespace EarlierRun {

// The note's file name inside a working folder.
inline constexpr wchar_t kNoteName[] = L"running.txt";

// Notes in `folder` that `process` (started from `image`) now runs from it.
void NoteStarted(const std::wstring& folder, HANDLE process, const std::wstring& image);

// Removes the note of `folder` (the program it named has ended).
void NoteEnded(const std::wstring& folder);

// The program the note of `folder` names, opened for waiting, when it still
// runs: the same process id, start time and image. Otherwise empty, and a
// note of a program that has ended is removed. `image` gets its path.
Utils::ScopedHandle StillRunning(const std::wstring& folder, std::wstring& image);

}  // namespace EarlierRun
