#pragma once

// The folder an installation run downloads, checks and runs its programs in
// (the package, the copy of the previous version's uninstaller). Both run
// with administrator rights, so nothing a user-level program can write may
// sit in or above it: it lives in the system's own temporary folder
// (%SystemRoot%\Temp), is owned by Administrators, and its access list,
// protected from inheritance, lets only SYSTEM and Administrators in. A path
// on which any part is a reparse point (a junction, a link) is refused.
//
// The path is the same from run to run (a resumed download keeps its part
// files beside the package), and Prepare takes the folder over anew each
// time without emptying it: an existing folder is used only when this
// object still holds it from an earlier Prepare, or when it is a plain
// folder owned by SYSTEM or Administrators; its access list is written
// again. One that fails that check was not made by an installer
// run: the first Prepare then makes a folder of its own under a new name.
//
// Owned by the pipeline; Prepare and Remove run on the UI thread between
// runs, or on a worker once every program started from the folder has
// ended.

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"

class CWorkingFolder {
 public:
  CWorkingFolder() = default;
  CWorkingFolder(const CWorkingFolder&) = delete;
  CWorkingFolder& operator=(const CWorkingFolder&) = delete;

  // Makes or takes over the folder. Working folders of runs that have
  // ended (a killed run's, under a name of its own, or the shared one this
  // run could not take over) are removed, without following a link; one
  // whose run lives, one from which an earlier run's program still runs
  // (EarlierProgram) and one that is not an installer's (no lock file) are
  // left alone. Returns 0 (ERROR_SUCCESS) or the
  // system error number of the step that failed (ERROR_BAD_PATHNAME for a
  // reparse point on the path, ERROR_INVALID_OWNER for a folder someone else
  // owns once no other name is left to try). The path, once chosen, stays
  // for the object's life.
  uint32_t Prepare();

  // The folder's path, without a trailing backslash; empty before the first
  // Prepare.
  const std::wstring& Path() const { return m_Path; }

  // An earlier run's package or uninstaller that still ran from a working
  // folder (this one or another of the installer's) when Prepare looked
  // (earlier_run.h), and its image; empty when none. The caller waits for
  // it before it starts a program of its own.
  HANDLE EarlierProgram() const { return m_EarlierProgram.Get(); }
  const std::wstring& EarlierImage() const { return m_EarlierImage; }

  // Lets go of the folder and deletes what it holds (the package's
  // temporary folder too, links in it removed, never followed) and the
  // folder itself (best effort: a file still in use stays, and so does the
  // folder then).
  void Remove();

  // Where the folder is made: %SystemRoot%\Temp, or the folder a test set.
  static std::wstring Location();
  // The folder's path unless the shared name is refused (Path() then says).
  static std::wstring SharedPath();
  // Tests keep their runs apart with a folder of their own; empty: the
  // system's. Set before any pipeline exists.
  static void SetLocationForTesting(const std::wstring& folder);

  // The access list every working folder gets (SDDL), for tests to compare.
  static const wchar_t* SecurityDescriptorText();

 private:
  std::wstring m_Path;
  bool m_OwnName = false;  // a name of its own after the shared one was refused
  // Held from Prepare until Remove, without sharing deletion: the folder
  // cannot be renamed or replaced meanwhile, and a later Prepare knows it
  // for this object's own.
  Utils::ScopedHandle m_Folder;
  // "installer.lock" in the folder, open without sharing until Remove: the
  // folder's run is alive (a later run never removes it).
  Utils::ScopedHandle m_Lock;
  Utils::ScopedHandle m_EarlierProgram;
  std::wstring m_EarlierImage;

  void SettleEarlierRuns(const std::wstring& location);
};
