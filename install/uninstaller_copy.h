#pragma once

// The previous version's uninstaller copied for one removal. The copy lives
// in a folder made fresh for it inside the installer's temporary folder,
// which any program of the user can write to: a file that waits there under
// the copy's well-known name was not put there by this run and never runs
// elevated. A copy that cannot be made is a failure the caller reports.
//
// Owned by the pipeline on the UI thread; Remove (and the destructor) must
// only run once the uninstaller started from the copy has ended.

#include <cstdint>
#include <string>

class UninstallerCopy {
 public:
  UninstallerCopy() = default;
  ~UninstallerCopy() { Remove(); }
  UninstallerCopy(const UninstallerCopy&) = delete;
  UninstallerCopy& operator=(const UninstallerCopy&) = delete;

  // Removes an earlier copy, then copies `source` into a new folder. Returns
  // 0 (ERROR_SUCCESS) or the system error number of the step that failed;
  // nothing is left behind then.
  uint32_t Make(const std::wstring& source);

  // The copy's path; empty until Make has succeeded.
  const std::wstring& Path() const { return m_Path; }

  // Deletes the copy and its folder (best effort: a file still in use stays).
  void Remove();

 private:
  std::wstring m_Folder;
  std::wstring m_Path;
};
