#pragma once

// Starting a program whose file the caller has checked and holds open (the
// package, the old uninstaller's copy). CreateProcessW opens the program
// again by its path, and a folder on that path could have been swapped
// since the check; so the process is created suspended, its image is
// compared with the held file (the same file, by volume and file index),
// and it runs only when they are one file. Otherwise it is ended before any
// of its code has run.
//
// Runs on the calling runner's thread.

#include <windows.h>

#include <string>

#include "base/child_process.h"

enum class HeldStart {
  Started,        // running; its image is the held file
  NotStarted,     // the pipes or the process could not be created
  ImageMismatch,  // created from another file, and ended unrun
};

// `heldImage` is the open handle of the checked program file, which
// `commandLine` names first.
HeldStart StartHeldProgram(Utils::ChildProcess& child, const std::wstring& commandLine, HANDLE heldImage);

// Whether the image of `process` is the file `heldImage` is open on.
bool ProcessImageIs(HANDLE process, HANDLE heldImage);
