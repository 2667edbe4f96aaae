#pragma once

// The previous version's uninstaller copied for one removal into the
// run's working folder (working_folder.h), which only SYSTEM and
// Administrators can write to. The copy is read from the handle through
// which the uninstaller was checked (recorded_uninstaller.h), never from its
// path again. A copy that cannot be made is a failure the caller reports.
//
// Owned by the pipeline on the UI thread; Remove (and the destructor) must
// only run once the uninstaller started from the copy has ended.

#include <windows.h>

#include <cstdint>
#include <string>

class UninstallerCopy {
 public:
  UninstallerCopy() = default;
  ~UninstallerCopy() { Remove(); }
  UninstallerCopy(const UninstallerCopy&) = delete;
  UninstallerCopy& operator=(const UninstallerCopy&) = delete;

  // Removes an earlier copy, then writes the bytes of the open `source`
  // into `folder`. Returns 0 (ERROR_SUCCESS) or the system error number of
  // the step that failed; nothing is left behind then.
  uint32_t Make(HANDLE source, const std::wstring& folder);

  // The copy's path; empty until Make has succeeded.
  const std::wstring& Path() const { return m_Path; }

  // Deletes the copy (best effort: a file still in use stays).
  void Remove();

 private:
  std::wstring m_Path;
};
