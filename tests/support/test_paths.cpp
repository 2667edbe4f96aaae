#include "test_paths.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace testing_support {

std::wstring UnixToWindowsPath(const std::string& unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return path;
}

std::string SourceDir() { return TOVREL_SOURCE_DIR; }
std::string BinaryDir() { return TOVREL_BINARY_DIR; }
std::string HostPython() { return TOVREL_HOST_PYTHON; }

namespace {

// Wine starts host programs named by their Unix path (as Z:\...).
bool RunLn(const std::string& arguments, const std::string& link) {
  std::wstring command = L"Z:\\bin\\ln " + std::wstring(arguments.begin(), arguments.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine neither waits for a host program nor passes its exit code on: the
  // link itself tells, once it is there.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  for (;;) {
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW(UnixToWindowsPath(link).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return true;
    }
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
}

// Wine splits the command line into the host program's arguments as
// Windows would: double quotes group, and are dropped.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link a test made: removed itself, never followed.
        if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
      } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

bool MakeUnixLink(const std::string& target, const std::string& link) {
  return RunLn("-s " + Quoted(target) + " " + Quoted(link), link);
}

bool MakeUnixHardLink(const std::string& target, const std::string& link) {
  return RunLn(Quoted(target) + " " + Quoted(link), link);
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  CreateDirectoryW(L"Z:\\tmp\\tovrel-tests", nullptr);
  m_UnixPath = "/tmp/tovrel-tests/" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(GetTickCount64()) + "-" + std::to_string(counter++);
  if (!CreateDirectoryW(WindowsPath().c_str(), nullptr)) {
    throw std::runtime_error("cannot create scratch folder " + m_UnixPath);
  }
}

ScratchDir::~ScratchDir() { RemoveTree(WindowsPath()); }

}  // namespace testing_support
