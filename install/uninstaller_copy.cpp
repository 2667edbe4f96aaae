#include "install/uninstaller_copy.h"

#include <windows.h>

#include "install/install_codes.h"
#include "utils/guid_string.h"
#include "utils/temp_folder.h"

uint32_t UninstallerCopy::Make(const std::wstring& source) {
  Remove();
  const std::wstring tempFolder = Utils::GetInstallerTempFolder();
  if (tempFolder.empty()) return ERROR_PATH_NOT_FOUND;
  const std::wstring guid = Utils::CreateGuidString();
  if (guid.empty()) return ERROR_GEN_FAILURE;

  // CreateDirectoryW fails on an existing folder, and CopyFileW is told not
  // to overwrite: whatever runs afterwards is the file written here.
  const std::wstring folder = tempFolder + InstallNames::kUninstallerCopyFolderPrefix + guid;
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) return ::GetLastError();
  const std::wstring copy = folder + InstallNames::kUninstallerCopyName;
  if (!::CopyFileW(source.c_str(), copy.c_str(), TRUE)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(folder.c_str());
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
  }
  m_Folder = folder;
  m_Path = copy;
  return ERROR_SUCCESS;
}

void UninstallerCopy::Remove() {
  if (!m_Path.empty()) ::DeleteFileW(m_Path.c_str());
  if (!m_Folder.empty()) ::RemoveDirectoryW(m_Folder.c_str());
  m_Path.clear();
  m_Folder.clear();
}
