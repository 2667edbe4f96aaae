#pragma once

// Files the elevated installer writes in folders that programs of the user
// can write: the tracker's files under the user's profile, "set.ini" in the
// installation folder, the tracking settings file under the roaming
// application data, the "-log=" file. Such a program could put a junction,
// a symbolic link or a hard link where one of these writes goes and so
// aim the installer's rights at any file of the system.
//
// A ConfinedFolder is opened step by step from its drive's root, each step
// relative to the handle of the one before (never again by path), without
// following a link: a step that is a reparse point, or that the system
// resolved anywhere but directly inside its parent (a link Wine follows
// even so), is refused. Files are reached the same way, relative to the
// folder's handle, and refused when they are links or have a second name
// (a hard link). Nothing is written, truncated or created through a
// refused step; a file this code created where it must not be is deleted
// again. Every refusal comes back as a reason for the caller's log.
//
// Whole files are replaced by writing a new file beside them and renaming
// it over the old one, so a process killed at any moment leaves the old or
// the new content, never a mix. Appends add whole lines.
//
// No shared state: any thread; callers serialise writes to one file.

#include <windows.h>

#include <string>

#include "base/scoped_handle.h"

namespace Utils {

class ConfinedFolder {
 public:
  ConfinedFolder() = default;
  ConfinedFolder(ConfinedFolder&&) = default;
  ConfinedFolder& operator=(ConfinedFolder&&) = default;

  // Opens the folder `path` ("X:\...", "\\server\share\..." or a relative
  // path taken from the current folder) from its drive's root; with
  // `create`, missing folders are made on the way (each inherits its
  // parent's access list). Empty, with `why` set, when refused or missing
  // (`missing`, when given, tells a folder that is not there from a
  // refusal).
  static ConfinedFolder Open(const std::wstring& path, bool create, std::wstring& why, bool* missing = nullptr);

  // A folder below this one: `relative` is one or more names joined by
  // "\" (no "." or ".." steps). Same rules as Open.
  ConfinedFolder Descend(const std::wstring& relative, bool create, std::wstring& why,
                         bool* missing = nullptr) const;

  bool IsOpen() const { return m_Handle.IsValid(); }
  HANDLE Handle() const { return m_Handle.Get(); }
  // The folder's path as the system resolved it (no "\\?\" prefix).
  const std::wstring& ResolvedPath() const { return m_Resolved; }

  // The whole content of `name`. A missing file gives true and no bytes;
  // `found` (when given) tells the two apart. A file over `limit` bytes,
  // a link or a file that cannot be read gives false and `why`.
  bool ReadAll(const std::wstring& name, std::string& bytes, std::wstring& why, bool* found = nullptr,
                size_t limit = kDefaultReadLimit) const;

  // Makes `bytes` the content of `name`: written to a new file in this
  // folder, flushed, then renamed over `name` (a link standing there is
  // replaced, never followed).
  bool ReplaceWhole(const std::wstring& name, const std::string& bytes, std::wstring& why) const;

  // Adds `bytes` at the end of `name`, created when missing, and flushes.
  bool Append(const std::wstring& name, const std::string& bytes, std::wstring& why) const;

  // `name` opened for appending (FILE_APPEND_DATA; created when missing),
  // checked like every other file, for a caller that keeps it open.
  ScopedHandle OpenForAppend(const std::wstring& name, std::wstring& why) const;

  // Creates `name` empty when it is missing; an existing plain file is
  // left as it is.
  bool CreateIfMissing(const std::wstring& name, std::wstring& why) const;

  // Deletes `name` (through its own handle: a link is removed, not its
  // target). A missing file counts as deleted.
  bool Remove(const std::wstring& name, std::wstring& why) const;

  static constexpr size_t kDefaultReadLimit = 16 * 1024 * 1024;

 private:
  ConfinedFolder(ScopedHandle handle, std::wstring resolved)
      : m_Handle(std::move(handle)), m_Resolved(std::move(resolved)) {}

  enum class FileOpen { Read, Append, CreateNew };
  ScopedHandle OpenFile(const std::wstring& name, FileOpen how, std::wstring& why, long* openStatus = nullptr) const;

  ScopedHandle m_Handle;
  std::wstring m_Resolved;
};

// The path of an open file or folder as the system resolved it (DOS form,
// without the "\\?\" prefix); empty when it cannot be had.
std::wstring ResolvedPathOf(HANDLE handle);

// The folder part and the file name of a full file path; false when
// `path` has no folder part or ends with a separator.
bool SplitFilePath(const std::wstring& path, std::wstring& folder, std::wstring& name);

// One call for a file named by a full path: its folder is opened as
// ConfinedFolder::Open does (`createFolders`: make the missing ones), then
// the file operation runs there.
bool ReplaceConfinedFile(const std::wstring& path, const std::string& bytes, bool createFolders, std::wstring& why);
bool AppendToConfinedFile(const std::wstring& path, const std::string& bytes, bool createFolders, std::wstring& why);
bool ReadConfinedFile(const std::wstring& path, std::string& bytes, std::wstring& why, bool* found = nullptr);

}  // namespace Utils
