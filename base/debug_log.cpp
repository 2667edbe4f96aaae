#include "base/debug_log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <utility>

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

void ReportFileFailure(const wchar_t* what, const std::wstring& path, DWORD error) {
  const std::wstring line = std::wstring(L"[DebugLog] ") + what + L" \"" + path + L"\" (error " +
                            std::to_wstring(error) + L"); lines go to the debugger only\r\n";
  g_Sink.load()(line.c_str());
}

// A folder on the way to the log that is a link (a junction planted by
// someone else) would send the elevated writes elsewhere. The drive itself is
// not looked at.
bool HasLinkedFolder(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4] = {};
  const DWORD length = ::GetFullPathNameW(path.c_str(), ARRAYSIZE(full), full, nullptr);
  if (length == 0 || length >= ARRAYSIZE(full)) return true;
  const std::wstring text(full, length);
  const size_t rootEnd = text.compare(0, 2, L"\\\\") == 0 ? text.find(L'\\', text.find(L'\\', 2) + 1)
                                                          : text.find(L'\\');
  for (size_t slash = text.find(L'\\', rootEnd == std::wstring::npos ? text.size() : rootEnd + 1);
       slash != std::wstring::npos; slash = text.find(L'\\', slash + 1)) {
    const DWORD attributes = ::GetFileAttributesW(text.substr(0, slash).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  }
  return false;
}

// Opens the log without following a link at its place; a file that is a
// link, or one with a second name elsewhere (a hard link), is refused.
HANDLE OpenLogFile(const std::wstring& path, DWORD& error) {
  if (HasLinkedFolder(path)) {
    error = ERROR_REPARSE_TAG_INVALID;
    return INVALID_HANDLE_VALUE;
  }
  // Append-only access: every write lands at the current end, also when
  // another run appends to the same file.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file, &info)) {
    error = ::GetLastError();
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    error = ERROR_REPARSE_TAG_INVALID;
  } else if (info.nNumberOfLinks > 1) {
    error = ERROR_TOO_MANY_LINKS;
  } else {
    return file;
  }
  const Utils::ScopedHandle refused(file);
  return INVALID_HANDLE_VALUE;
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
      ReportFileFailure(L"cannot write the log file", g_FilePath, error);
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
  DWORD error = ERROR_SUCCESS;
  if (!path.empty()) file = OpenLogFile(path, error);
  ::AcquireSRWLockExclusive(&g_FileLock);
  const Utils::ScopedHandle previous(std::exchange(g_File, file));
  g_FilePath = path;
  ::ReleaseSRWLockExclusive(&g_FileLock);
  if (!path.empty() && file == INVALID_HANDLE_VALUE) {
    ReportFileFailure(L"cannot open the log file", path, error);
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
