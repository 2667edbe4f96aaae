#pragma once

// With what rights the previous version's uninstaller runs. The record that
// names it ("InstallPath", "UnInstallEp") is in the current user's registry
// hive, so a user-level program can record any folder, put a genuine
// publisher-signed uninstaller there and junctions beside it; run elevated,
// that uninstaller would then delete through them. So it runs elevated only
// when its folder is one a standard user cannot write (judged through the
// folder's open handle, on its own access list); otherwise it runs with the
// rights of this user as a standard user (Administrators only for denying,
// medium integrity), which that folder needs and no more. Where even that
// cannot be set up, or such an uninstaller will not start without
// elevation, the removal is skipped with a logged reason and the run goes
// on as a fresh installation.
//
// Used on the pipeline's UI thread and the runner's thread; no shared state.

#include <windows.h>

#include <string>

#include "base/scoped_handle.h"

enum class RemovalRights {
  Elevated,      // the folder is protected: as the installer runs
  StandardUser,  // the folder can be written by a standard user
};

// Whether a standard user could write into `folder` (an open handle with
// READ_CONTROL): add or delete files or folders, or change its owner or
// access list. A folder whose access list cannot be read counts as
// writable. `why` says what was found.
bool StandardUserCanWrite(HANDLE folder, std::wstring& why);

// This process's token as a standard user's: Administrators for denying
// only, every privilege but change notification removed, medium integrity.
// A primary token for CreateProcessAsUserW (derived from the caller's own,
// so no special privilege is needed); empty with `why` when it cannot be
// made.
Utils::ScopedHandle MakeStandardUserToken(std::wstring& why);

// Lets this user read and run `file` (a program in the administrators-only
// working folder that a standard-user process must start).
bool LetUserRun(const std::wstring& file, std::wstring& why);
