#include "base/debug_log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <utility>

#include "base/confined_files.h"
#include "base/log_masking.h"
#include "base/scoped_handle.h"

namespace {

void DebuggerOutputSink(const wchar_t* line) { ::OutputDebugStringW(line); }

std::atomic<DebugLogSink> g_Sink{&DebuggerOutputSink};

// The log file: written under the lock, so that lines of different threads
// never interleave and the handle is not closed under a writer. It stays open
// until the process ends; one replaced or failed is closed by its owner.
SRWLOCK g_FileLock = SRWLOCK_INIT;
HANDLE g_File = INVALID_HANDLE_VALUE;
std::wstring g_FilePath;

void ReportFileFailure(const wchar_t* what, const std::wstring& path, const std::wstring& why) {
  const std::wstring line = std::wstring(L"[DebugLog] ") + what + L" \"" + path + L"\" (" + why +
                            L"); lines go to the debugger only\r\n";
  g_Sink.load()(line.c_str());
}

// The log's folder is walked from its drive's root and the file opened
// relative to it, none of it through a link (confined_files.h): a folder
// swapped for a junction at any moment, a linked file or a second name of
// another file never receives the elevated installer's lines.
HANDLE OpenLogFile(const std::wstring& path, std::wstring& why) {
  std::wstring folderPath;
  std::wstring name;
  if (!Utils::SplitFilePath(path, folderPath, name)) {
    // A bare file name: in the current folder.
    folderPath = L".\\";
    name = path;
  }
  const Utils::ConfinedFolder folder = Utils::ConfinedFolder::Open(folderPath, false, why);
  if (!folder.IsOpen()) return INVALID_HANDLE_VALUE;
  Utils::ScopedHandle file = folder.OpenForAppend(name, why);
  return file ? file.Release() : INVALID_HANDLE_VALUE;
}

void WriteToFile(const wchar_t* line) {
  ::AcquireSRWLockExclusive(&g_FileLock);
  if (g_File != INVALID_HANDLE_VALUE) {
    const int length = static_cast<int>(std::wcslen(line));
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line, length, nullptr, 0, nullptr, nullptr);
    bool written = size == 0;
    DWORD error = ERROR_SUCCESS;
    if (size > 0) {
      char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
      if (bytes) {
        ::WideCharToMultiByte(CP_UTF8, 0, line, length, bytes, size, nullptr, nullptr);
        DWORD done = 0;
        written = ::WriteFile(g_File, bytes, static_cast<DWORD>(size), &done, nullptr) &&
                  done == static_cast<DWORD>(size);
        if (!written) error = ::GetLastError();
        std::free(bytes);
      } else {
        written = true;  // an allocation failure drops the line, as DebugLog does
      }
    }
    if (!written) {
      ReportFileFailure(L"cannot write the log file", g_FilePath, L"error " + std::to_wstring(error));
      const Utils::ScopedHandle failed(std::exchange(g_File, INVALID_HANDLE_VALUE));
    }
  }
  ::ReleaseSRWLockExclusive(&g_FileLock);
}

}  // namespace

LogLineStamp CurrentLogLineStamp() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return LogLineStamp{static_cast<int>(::GetCurrentProcessId()),
                      static_cast<int>(::GetCurrentThreadId()),
                      now.wYear,
                      now.wMonth,
                      now.wDay,
                      now.wHour,
                      now.wMinute,
                      now.wSecond,
                      now.wMilliseconds};
}

DebugLogSink SetDebugLogSink(DebugLogSink sink) {
  return g_Sink.exchange(sink ? sink : &DebuggerOutputSink);
}

bool SetDebugLogFile(const std::wstring& path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring why;
  if (!path.empty()) file = OpenLogFile(path, why);
  ::AcquireSRWLockExclusive(&g_FileLock);
  const Utils::ScopedHandle previous(std::exchange(g_File, file));
  g_FilePath = path;
  ::ReleaseSRWLockExclusive(&g_FileLock);
  if (!path.empty() && file == INVALID_HANDLE_VALUE) {
    ReportFileFailure(L"cannot open the log file", path, why);
    return false;
  }
  return true;
}

void DebugLog(const wchar_t* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list countArgs;
  va_copy(countArgs, args);
  // The msvcrt functions are called by name: their "%s" means a wide string in
  // wide formats, which LogLinePrefix relies on.
  const int count = ::_vscwprintf(format, countArgs);
  va_end(countArgs);
  if (count < 0 || static_cast<size_t>(count) > std::numeric_limits<size_t>::max() / sizeof(wchar_t) - 2) {
    va_end(args);
    return;
  }
  const size_t capacity = static_cast<size_t>(count) + 2;
  wchar_t* buffer = static_cast<wchar_t*>(std::calloc(capacity, sizeof(wchar_t)));
  if (!buffer) {
    va_end(args);
    return;
  }
  const int written = ::_vsnwprintf(buffer, capacity - 1, format, args);
  va_end(args);
  if (written >= 0) {
    // User names and passwords inside URLs (a proxy, a download address)
    // never reach the log, whoever logs them.
    if (std::wcsstr(buffer, L"@") && std::wcsstr(buffer, L"://")) {
      const std::wstring masked = MaskUrlCredentials(buffer);
      g_Sink.load()(masked.c_str());
      WriteToFile(masked.c_str());
    } else {
      g_Sink.load()(buffer);
      WriteToFile(buffer);
    }
  }
  std::free(buffer);
}
