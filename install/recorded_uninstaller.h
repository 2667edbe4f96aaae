#pragma once

// Whether the uninstaller that the installation record names may be run.
// The record is in the current user's registry hive, which any program of
// the user can write, and the uninstaller runs with administrator rights;
// so only a file inside the recorded installation folder is taken, the
// paths judged as the system resolves them, with no reparse point (junction,
// link) on the way and no second name (hard link) for the file. The checks
// are made on open handles, and the file stays open (readers only) for the
// copy that will run.
//
// Called on the pipeline's UI thread; no shared state.

#include <string>

#include "base/scoped_handle.h"
#include "install/removal_rights.h"

// Opens `uninstaller` into `file` when it may be run; otherwise returns the
// reason (for the diagnostic log) and leaves `file` closed. `rights`: with
// what rights it may run, judged on the open folder (removal_rights.h), and
// `rightsWhy` what that judgement found.
std::wstring OpenRecordedUninstaller(const std::wstring& uninstaller, const std::wstring& installPath,
                                     Utils::ScopedHandle& file, RemovalRights& rights, std::wstring& rightsWhy);
