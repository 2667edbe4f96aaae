/*
 * Writes the checked uninstaller's bytes from its open handle into a file in the working folder,
 * and deletes that file again. Make records the path only on success, and Remove forgets the path
 * whether or not the deletion succeeded.
 */
#include "install/uninstaller_copy.h"

#include <vector>

#include "base/scoped_handle.h"
#include "install/install_codes.h"

namespace {

uint32_t CopyBytes(HANDLE source, HANDLE target) {
  LARGE_INTEGER start = {};
  // Earlier reads through the same handle may have moved its position, so copying starts from the
  // beginning of the file.
  if (!::SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return ::GetLastError();
  // The file is copied in blocks of 1 MiB.
  std::vector<char> block(1 << 20);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) return ::GetLastError();
    if (got == 0) return ERROR_SUCCESS;
    DWORD written = 0;
    if (!::WriteFile(target, block.data(), got, &written, nullptr)) return ::GetLastError();
    if (written != got) return ERROR_WRITE_FAULT;
  }
}

}  // namespace

uint32_t UninstallerCopy::Make(HANDLE source, const std::wstring& folder) {
  Remove();
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  const std::wstring copy = folder + InstallNames::kUninstallerCopyName;
  // Whatever stood under the copy's name is replaced; the folder is the
  // run's own, so it was left by an earlier run of the installer.
  Utils::ScopedHandle target(
      ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target) return ::GetLastError();
  uint32_t error = CopyBytes(source, target.Get());
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(target.Get())) error = ::GetLastError();
  // The handle is closed first because the copy was opened without sharing, so deleting it while
  // it is open would fail.
  target.Reset();
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(copy.c_str());
    return error;
  }
  m_Path = copy;
  return ERROR_SUCCESS;
}

void UninstallerCopy::Remove() {
  if (!m_Path.empty()) ::DeleteFileW(m_Path.c_str());
  m_Path.clear();
}
