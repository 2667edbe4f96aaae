#include "install/working_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "base/debug_log.h"
#include "base/product_identity.h"
#include "base/scoped_handle.h"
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
  const bool firstTime = m_Path.empty();
  if (firstTime) m_Path = SharedPath();
  uint32_t error = MakeOrTakeOver(m_Path, !m_OwnName || m_Folder, m_Folder);
  if (error != ERROR_SUCCESS && firstTime) {
    // Someone else's folder under the shared name (or a link there): this
    // object's runs use a name nobody could have prepared.
    LOG_LINE(L"CWorkingFolder::Prepare", L"%s refused (error %u), using a folder of this run\r\n", m_Path.c_str(),
             error);
    m_Path = location + kFolderName + L"." + Utils::CreateGuidString();
    m_OwnName = true;
    error = MakeOrTakeOver(m_Path, false, m_Folder);
  }
  LOG_LINE(L"CWorkingFolder::Prepare", L"%s: %u\r\n", m_Path.c_str(), error);
  return error;
}

namespace {

// Deletes what `folder` holds and the folder itself. A link (reparse point)
// inside is removed itself, never followed: what the package left in its
// temporary folder cannot lead the removal elsewhere.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found = {};
  const Utils::ScopedFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (search) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!(isFolder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()))) ::DeleteFileW(path.c_str());
      } else if (isFolder) {
        RemoveTree(path);
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search.Get(), &found));
  }
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

void CWorkingFolder::Remove() {
  m_Folder.Reset();
  if (!m_Path.empty()) RemoveTree(m_Path);
}
