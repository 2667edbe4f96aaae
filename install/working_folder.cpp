#include "install/working_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/product_identity.h"
#include "base/scoped_handle.h"
#include "install/earlier_run.h"
#include "install/file_identity.h"
#include "utils/guid_string.h"

namespace {

constexpr wchar_t kFolderName[] = L"\\" PRODUCT_COMPACT_NAME_TEXT ".Setup";

// Owner Administrators; a protected access list: SYSTEM and Administrators
// may do everything, to the folder and to all it holds, and nobody else
// anything.
constexpr wchar_t kSecurityDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

std::wstring& TestLocation() {
  static std::wstring location;
  return location;
}

struct SecurityDescriptor {
  Utils::ScopedLocalMemory memory;
  PSECURITY_DESCRIPTOR Get() const { return static_cast<PSECURITY_DESCRIPTOR>(memory.Get()); }
};

bool MakeSecurityDescriptor(SecurityDescriptor& descriptor) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kSecurityDescriptor, SDDL_REVISION_1, &made, nullptr)) {
    return false;
  }
  descriptor.memory.Reset(made);
  return true;
}

bool IsSystemOrAdministrators(PSID sid) {
  return sid && (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
}

bool ApplyAccessList(HANDLE folder, const SecurityDescriptor& descriptor, uint32_t& error) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted)) {
    error = ::GetLastError();
    return false;
  }
  error = ::SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, dacl, nullptr);
  return error == ERROR_SUCCESS;
}

// The folder opened for the pipeline's life: without sharing deletion, so
// that it can be neither renamed nor replaced while it is held.
Utils::ScopedHandle OpenFolder(const std::wstring& path) {
  return Utils::ScopedHandle(::CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

uint32_t CheckPlainFolder(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!::GetFileInformationByHandle(folder, &information)) return ::GetLastError();
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ERROR_BAD_PATHNAME;
  return ERROR_SUCCESS;
}

// An existing folder that this object does not hold: used only when it is a
// plain folder owned by SYSTEM or Administrators; its access list is then
// written again.
uint32_t TakeOver(HANDLE folder, const SecurityDescriptor& descriptor) {
  uint32_t error = CheckPlainFolder(folder);
  if (error != ERROR_SUCCESS) return error;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR current = nullptr;
  error = ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &current);
  if (error != ERROR_SUCCESS) return error;
  Utils::ScopedLocalMemory currentOwned(current);
  if (!IsSystemOrAdministrators(owner)) return ERROR_INVALID_OWNER;
  ApplyAccessList(folder, descriptor, error);
  return error;
}

// Makes the folder with the access list, or takes over an existing one when
// `existingAllowed`; `held` is the folder this object already holds, if any
// (only that very folder is taken back without the owner check). The folder
// ends up held in `held`.
uint32_t MakeOrTakeOver(const std::wstring& path, bool existingAllowed, Utils::ScopedHandle& held) {
  SecurityDescriptor descriptor;
  if (!MakeSecurityDescriptor(descriptor)) return ::GetLastError();
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
  uint32_t error = ERROR_SUCCESS;
  Utils::ScopedHandle folder;
  if (::CreateDirectoryW(path.c_str(), &attributes)) {
    folder = OpenFolder(path);
    if (!folder) return ::GetLastError();
    error = CheckPlainFolder(folder.Get());
  } else {
    error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS || !existingAllowed) return error;
    folder = OpenFolder(path);
    if (!folder) return ::GetLastError();
    if (held && FileIdentity::SameFile(held.Get(), folder.Get())) {
      ApplyAccessList(folder.Get(), descriptor, error);
    } else {
      error = TakeOver(folder.Get(), descriptor);
    }
  }
  // Checked after the fact too: the folder that now has the access list is
  // the one on a path without reparse points.
  if (error == ERROR_SUCCESS && FileIdentity::HasReparsePointOnPath(path)) error = ERROR_BAD_PATHNAME;
  held.Reset();
  if (error == ERROR_SUCCESS) held = std::move(folder);
  return error;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return ::_wcsicmp(a.c_str(), b.c_str()) == 0; }

// Deletes what `folder` holds and the folder itself, without following a
// link: a link inside is removed itself. Each folder is held open without
// sharing deletion while it is emptied, so that it cannot be swapped for a
// link meanwhile; one that is a link, or that resolves anywhere but where
// its path says (a link Wine follows), is left alone. False when something
// stayed (a file in use, a folder held by a live run).
bool RemoveTree(const std::wstring& folder) {
  Utils::ScopedHandle held(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!held || !::GetFileInformationByHandle(held.Get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !SamePath(Utils::ResolvedPathOf(held.Get()), folder)) {
    return false;
  }
  bool removed = true;
  WIN32_FIND_DATAW found = {};
  const Utils::ScopedFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (search) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool gone = false;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        gone = (isFolder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) ||
               ::DeleteFileW(path.c_str());
      } else {
        gone = isFolder ? RemoveTree(path) : ::DeleteFileW(path.c_str()) != FALSE;
      }
      removed = removed && gone;
    } while (::FindNextFileW(search.Get(), &found));
  }
  held.Reset();
  return ::RemoveDirectoryW(folder.c_str()) != FALSE && removed;
}

// Every working folder holds this file, open without sharing for as long as
// its run lives: a folder whose lock can be opened belonged to a run that
// has ended (a killed one); one without the file is not an installer's.
constexpr wchar_t kLockName[] = L"\\installer.lock";

enum class FolderUse { Live, Abandoned, NotAnInstallers };

FolderUse UseOf(const std::wstring& folder) {
  Utils::ScopedHandle lock(::CreateFileW((folder + kLockName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (lock) return FolderUse::Abandoned;
  return ::GetLastError() == ERROR_SHARING_VIOLATION ? FolderUse::Live : FolderUse::NotAnInstallers;
}

Utils::ScopedHandle HoldLock(const std::wstring& folder) {
  return Utils::ScopedHandle(::CreateFileW((folder + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                           nullptr));
}

}  // namespace

std::wstring CWorkingFolder::Location() {
  if (!TestLocation().empty()) return TestLocation();
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::wstring location = windows;
  if (location.back() == L'\\') location.pop_back();
  return location + L"\\Temp";
}

std::wstring CWorkingFolder::SharedPath() {
  const std::wstring location = Location();
  return location.empty() ? std::wstring() : location + kFolderName;
}

void CWorkingFolder::SetLocationForTesting(const std::wstring& folder) { TestLocation() = folder; }

const wchar_t* CWorkingFolder::SecurityDescriptorText() { return kSecurityDescriptor; }

uint32_t CWorkingFolder::Prepare() {
  const std::wstring location = Location();
  if (location.empty()) return ERROR_PATH_NOT_FOUND;
  if (FileIdentity::HasReparsePointOnPath(location)) {
    LOG_LINE(L"CWorkingFolder::Prepare", L"refused: a reparse point on the way to %s\r\n", location.c_str());
    return ERROR_BAD_PATHNAME;
  }
  SettleEarlierRuns(location);
  const bool firstTime = m_Path.empty();
  if (firstTime) m_Path = SharedPath();
  uint32_t error = MakeOrTakeOver(m_Path, !m_OwnName || m_Folder, m_Folder);
  if (error != ERROR_SUCCESS && firstTime) {
    // Someone else's folder under the shared name (or a link there): this
    // object's runs use a name nobody could have prepared.
    LOG_LINE(L"CWorkingFolder::Prepare", L"%s refused (error %u), using a folder of this run\r\n", m_Path.c_str(),
             error);
    const std::wstring refused = m_Path;
    m_Path = location + kFolderName + L"." + Utils::CreateGuidString();
    m_OwnName = true;
    error = MakeOrTakeOver(m_Path, false, m_Folder);
    // Nobody's any more (no program runs from it, no run holds it): removed
    // without following a link, so that the next run has the shared name.
    // (Under Wine, which shows its user as every folder's owner, this is
    // where a killed run's folder goes.)
    std::wstring image;
    if (error == ERROR_SUCCESS && !EarlierRun::StillRunning(refused, image) &&
        UseOf(refused) == FolderUse::Abandoned) {
      LOG_LINE(L"CWorkingFolder::Prepare", L"the refused folder %s: %s\r\n",
               RemoveTree(refused) ? L"removed" : L"could not be removed whole", refused.c_str());
    }
  }
  if (error == ERROR_SUCCESS && !m_Lock) m_Lock = HoldLock(m_Path);
  LOG_LINE(L"CWorkingFolder::Prepare", L"%s: %u\r\n", m_Path.c_str(), error);
  return error;
}

void CWorkingFolder::SettleEarlierRuns(const std::wstring& location) {
  m_EarlierProgram.Reset();
  m_EarlierImage.clear();
  WIN32_FIND_DATAW found = {};
  const std::wstring prefix = std::wstring(kFolderName).substr(1);  // without its "\\"
  const Utils::ScopedFindHandle search(::FindFirstFileW((location + kFolderName + L"*").c_str(), &found));
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (name != prefix && name.compare(0, prefix.size() + 1, prefix + L".") != 0)) {
      continue;
    }
    const std::wstring path = location + L"\\" + name;
    std::wstring image;
    Utils::ScopedHandle program = EarlierRun::StillRunning(path, image);
    if (program) {
      LOG_LINE(L"CWorkingFolder::Prepare", L"a program of an earlier run still runs: %s\r\n", image.c_str());
      if (!m_EarlierProgram) {
        m_EarlierProgram = std::move(program);
        m_EarlierImage = image;
      }
      continue;
    }
    // The shared folder is taken over as it is (a resumed download keeps
    // its part files there); another one of a run that has ended is
    // removed.
    if (SamePath(path, SharedPath()) || SamePath(path, m_Path) || UseOf(path) != FolderUse::Abandoned) continue;
    const bool removed = RemoveTree(path);
    LOG_LINE(L"CWorkingFolder::Prepare", L"the working folder of an ended run %s: %s\r\n",
             removed ? L"removed" : L"could not be removed whole", path.c_str());
  } while (::FindNextFileW(search.Get(), &found));
}

void CWorkingFolder::Remove() {
  m_Lock.Reset();
  m_Folder.Reset();
  if (!m_Path.empty()) RemoveTree(m_Path);
}
