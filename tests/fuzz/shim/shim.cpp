// Native stand-ins for the Windows calls named in shim/windows.h.
#include <windows.h>
#include "msvcrt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the code that SetLastError stores and GetLastError returns; thread_local gives each thread
// only its own last failure, as on Windows.
thread_local DWORD g_LastError = 0;

// Code units of `text` in UTF-8, with U+FFFD for every malformed sequence.
std::u16string DecodeUtf8(const unsigned char* text, size_t length) {
  std::u16string out;
  size_t i = 0;
  while (i < length) {
    const unsigned char c = text[i];
    uint32_t point = 0xFFFD;
    size_t extra = 0;
    uint32_t minimum = 0;
    // The lead byte picks the payload bits and how many continuation bytes follow. 0xC0, 0xC1 and
    // 0xF5 to 0xFF fall to the last branch, since they could only start overlong or out-of-range
    // sequences. `minimum` is the smallest code point that needs this length, so overlong forms
    // are caught after decoding.
    if (c < 0x80) {
      point = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      point = c & 0x1F, extra = 1, minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      point = c & 0x0F, extra = 2, minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      point = c & 0x07, extra = 3, minimum = 0x10000;
    } else {
      // An invalid lead byte or a stray continuation byte costs exactly one replacement and one
      // byte of input.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t used = 1;
    bool ok = true;
    for (size_t k = 0; k < extra; ++k) {
      // Stops at the end of input or at a byte that is not 10xxxxxx, which is left for the next
      // round. Example: E2 82 41 fails at 41, E2 82 gives one U+FFFD, and 41 then decodes as 'A'.
      if (i + used >= length || (text[i + used] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      point = (point << 6) | (text[i + used] & 0x3F);
      ++used;
    }
    // Catches overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF (F4 90 80 80
    // gives 0x110000) and encoded surrogates (ED A0 80 gives 0xD800); one U+FFFD covers the whole
    // run.
    if (!ok || point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // `used` counts the lead byte plus the continuation bytes accepted, so it is at least 1 and
      // the loop always advances.
      i += ok ? used : (used > 1 ? used : 1);
      continue;
    }
    // Code points past the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, giving
    // D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
    if (point >= 0x10000) {
      point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(point));
    }
    i += used;
  }
  return out;
}

// Reads each wchar_t as one UTF-16 unit with the upper bits dropped. A high surrogate is joined
// with a following low one, and any lone surrogate becomes U+FFFD, so the output is always
// well-formed UTF-8.
std::string EncodeUtf8(const wchar_t* wide, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t point = static_cast<uint32_t>(wide[i]) & 0xFFFF;
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98
    // 80, and both units are consumed.
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < length && (wide[i + 1] & 0xFC00) == 0xDC00) {
      point = 0x10000 + ((point - 0xD800) << 10) + ((wide[i + 1] & 0xFFFF) - 0xDC00);
      ++i;
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      // A high surrogate with no low one after it, or a low one on its own.
      point = 0xFFFD;
    }
    if (point < 0x80) {
      out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (point >> 6)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (point >> 12)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return out;
}

// The ANSI code page of these runs is Latin-1: a byte is its own unit.
bool IsSingleByte(UINT codePage) { return codePage == CP_ACP || codePage == 1252 || codePage == 28591; }

// Makes a Windows-style wide path usable by the native calls. The text becomes UTF-8, a leading Z:
// is dropped and backslashes become slashes, so Z:\tmp\a.ini becomes /tmp/a.ini. Other drive
// letters stay in the text, and a null path gives an empty string.
std::string NarrowPath(const wchar_t* path) {
  std::string text = path ? EncodeUtf8(path, std::wcslen(path)) : std::string();
  if (text.size() >= 2 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':') text.erase(0, 2);
  for (char& c : text) c = c == '\\' ? '/' : c;
  return text;
}

// Each byte becomes the unit of the same value, the Latin-1 reading of the single-byte code pages;
// multi-byte UTF-8 is not decoded here.
std::wstring Widen(const std::string& text) {
  std::wstring out;
  for (const unsigned char c : text) out.push_back(c);
  return out;
}

std::string Lower(std::string text) {
  // std::tolower needs a value representable as unsigned char, and plain char bytes above 0x7F
  // would otherwise be negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips spaces, tabs and carriage returns at both ends; text that is all blanks gives an empty
// string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// What the profile functions find for section/key in the file; false when
// the file, the section or the key is missing.
bool ProfileValue(const std::string& path, const std::string& section, const std::string& key, std::string& value) {
  // Opened in binary, so the CR of a CRLF line stays on the line and Trim removes it.
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string line;
  bool inSection = false;
  while (std::getline(file, line)) {
    const std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '[') {
      const size_t close = trimmed.find(']');
      // A header line switches the section, with names compared without case, so [SETTINGS]
      // matches "Settings". A header with no closing bracket takes the rest of the line as its
      // name. Each later header is evaluated again.
      inSection = Lower(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)) == Lower(section);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = trimmed.find('=');
    // Keys compare without case and ignore the blanks around them, and lines without '=' are
    // skipped. The first match wins, so a later duplicate key is never seen.
    if (equals == std::string::npos || Lower(Trim(trimmed.substr(0, equals))) != Lower(key)) continue;
    value = Trim(trimmed.substr(equals + 1));
    // Removes one pair of matching quotes: "a b" gives a b, while "a b' keeps both quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return true;
  }
  return false;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR wide, int wideLength) {
  // The comma operator sets the error and returns 0 in one statement.
  if (!text || wideLength < 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // A negative length means NUL-terminated input, and the terminator is converted too: "ab" gives
  // 3 units.
  const size_t size = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
  std::u16string units;
  if (codePage == CP_UTF8) {
    units = DecodeUtf8(reinterpret_cast<const unsigned char*>(text), size);
  } else if (IsSingleByte(codePage)) {
    for (size_t i = 0; i < size; ++i) units.push_back(static_cast<unsigned char>(text[i]));
  } else {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  // A zero-size buffer only reports the unit count, so callers can size a buffer and call again.
  if (wideLength == 0) return static_cast<int>(units.size());
  // A short buffer gets nothing written, not a partial copy.
  if (units.size() > static_cast<size_t>(wideLength)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  for (size_t i = 0; i < units.size(); ++i) wide[i] = units[i];
  return static_cast<int>(units.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR text, int length, LPCSTR,
                        BOOL* usedDefault) {
  if (!wide || length < 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const size_t size = wideLength < 0 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength);
  std::string bytes;
  // Cleared first so that it reads FALSE whenever no replacement happens; only the single-byte
  // branch sets it.
  if (usedDefault) *usedDefault = FALSE;
  if (codePage == CP_UTF8) {
    bytes = EncodeUtf8(wide, size);
  } else if (IsSingleByte(codePage)) {
    for (size_t i = 0; i < size; ++i) {
      const uint32_t unit = static_cast<uint32_t>(wide[i]) & 0xFFFF;
      if (unit > 0xFF && usedDefault) *usedDefault = TRUE;
      // Units above 0xFF have no Latin-1 byte and become '?', whatever the default-character
      // argument says. U+00E9 stays byte 0xE9, while U+4E2D gives '?'.
      bytes.push_back(unit > 0xFF ? '?' : static_cast<char>(unit));
    }
  } else {
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
  if (length == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(length)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  std::memcpy(text, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

BOOL IsValidCodePage(UINT codePage) { return codePage == CP_UTF8 || IsSingleByte(codePage); }
DWORD GetLastError() { return g_LastError; }
void SetLastError(DWORD error) { g_LastError = error; }

// The system's splitter: the program path up to its closing quote or the
// first blank; then arguments separated by blanks, quotes grouping, 2n
// backslashes before a quote giving n and a grouping quote, 2n+1 giving n
// and a literal quote, and "" inside quotes a literal quote.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
  if (!count) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::vector<std::wstring> arguments;
  const std::wstring text = commandLine ? commandLine : L"";
  // An empty or null command line gives just the module path, the same text GetModuleFileNameW
  // reports.
  if (text.empty()) {
    arguments.push_back(L"C:\\fuzz\\setup.exe");
  } else {
    size_t i = 0;
    std::wstring program;
    // The program name is taken raw: backslashes are kept and no escaping applies inside its
    // quotes.
    if (text[0] == L'"') {
      for (i = 1; i < text.size() && text[i] != L'"'; ++i) program += text[i];
      // Skips the closing quote; an unclosed quote makes the rest of the line the program name.
      if (i < text.size()) ++i;
    } else {
      for (; i < text.size() && text[i] != L' ' && text[i] != L'\t'; ++i) program += text[i];
    }
    arguments.push_back(program);
    for (;;) {
      while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
      if (i >= text.size()) break;
      std::wstring argument;
      bool quoted = false;
      // An argument runs until whitespace outside quotes; grouping quotes only toggle `quoted` and
      // are not copied.
      while (i < text.size() && (quoted || (text[i] != L' ' && text[i] != L'\t'))) {
        if (text[i] == L'\\') {
          size_t slashes = 0;
          while (i < text.size() && text[i] == L'\\') ++slashes, ++i;
          // Three backslashes and a quote give one backslash and a literal quote. Two give one
          // backslash, and the quote, left unread, toggles grouping on the next pass.
          if (i < text.size() && text[i] == L'"') {
            argument.append(slashes / 2, L'\\');
            if (slashes % 2) {
              argument += L'"';
              ++i;
            }
          } else {
            argument.append(slashes, L'\\');
          }
        } else if (text[i] == L'"') {
          // Inside quotes a doubled quote gives one literal quote and grouping stays on: "a""b"
          // gives a"b.
          if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
            argument += L'"';
            i += 2;
          } else {
            quoted = !quoted;
            ++i;
          }
        } else {
          argument += text[i++];
        }
      }
      arguments.push_back(argument);
    }
  }
  // The pointer array with its trailing null and all the strings share one malloc block, freed by
  // a single LocalFree. Two arguments of 3 and 5 units need 3 pointers plus 10 wchar_t.
  size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
  for (const std::wstring& argument : arguments) bytes += (argument.size() + 1) * sizeof(wchar_t);
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) return nullptr;
  LPWSTR* list = reinterpret_cast<LPWSTR*>(block);
  wchar_t* strings = reinterpret_cast<wchar_t*>(block + (arguments.size() + 1) * sizeof(LPWSTR));
  for (size_t k = 0; k < arguments.size(); ++k) {
    list[k] = strings;
    std::wmemcpy(strings, arguments[k].c_str(), arguments[k].size() + 1);
    strings += arguments[k].size() + 1;
  }
  list[arguments.size()] = nullptr;
  *count = static_cast<int>(arguments.size());
  return list;
}

// Pairs with the malloc in CommandLineToArgvW; null is the success value.
HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

// Static storage keeps the pointer valid for the whole run; it holds the program path and no
// arguments.
LPWSTR GetCommandLineW() {
  static wchar_t line[] = L"C:\\fuzz\\setup.exe";
  return line;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR path, DWORD size) {
  const wchar_t name[] = L"C:\\fuzz\\setup.exe";
  if (size == 0) return 0;
  // Copies at most size - 1 units and always terminates. A buffer of 5 receives C:\f, and 4 is
  // returned.
  const size_t length = std::wcslen(name) < size - 1 ? std::wcslen(name) : size - 1;
  std::wmemcpy(path, name, length);
  path[length] = L'\0';
  return static_cast<DWORD>(length);
}

DWORD GetModuleFileNameA(HMODULE, LPSTR path, DWORD size) {
  const char name[] = "C:\\fuzz\\setup.exe";
  if (size == 0) return 0;
  const size_t length = std::strlen(name) < size - 1 ? std::strlen(name) : size - 1;
  std::memcpy(path, name, length);
  path[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR buffer, DWORD size,
                               LPCWSTR file) {
  if (!buffer || size == 0) return 0;
  std::string found;
  // Starts from the fallback, empty if null, and is replaced only when the file holds the key. A
  // null section or key skips the lookup, and a null file gives an empty path that fails to open.
  std::wstring value = fallback ? fallback : L"";
  if (section && key &&
      ProfileValue(NarrowPath(file), EncodeUtf8(section, std::wcslen(section)), EncodeUtf8(key, std::wcslen(key)),
                   found)) {
    // Widen reads the found bytes as Latin-1, so the UTF-8 pair C3 A9 arrives as two units.
    value = Widen(found);
  }
  const size_t length = value.size() < size - 1 ? value.size() : size - 1;
  std::wmemcpy(buffer, value.c_str(), length);
  buffer[length] = L'\0';
  return static_cast<DWORD>(length);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR file) {
  if (!buffer || size == 0) return 0;
  std::string value = fallback ? fallback : "";
  std::string found;
  // The narrow names are passed as they are. The file path goes through Widen and NarrowPath to
  // drop a Z: and turn backslashes into slashes, and along the way bytes above 0x7F become their
  // UTF-8 form.
  if (section && key && file && ProfileValue(NarrowPath(Widen(file).c_str()), section, key, found)) value = found;
  const size_t length = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int fallback, LPCSTR file) {
  std::string found;
  if (!section || !key || !file || !ProfileValue(NarrowPath(Widen(file).c_str()), section, key, found)) {
    return static_cast<UINT>(fallback);
  }
  // strtol reads an optional sign and decimal digits, and text without them gives 0. A negative
  // value wraps in the UINT cast, so -1 gives 0xFFFFFFFF.
  return static_cast<UINT>(std::strtol(found.c_str(), nullptr, 10));
}

// Writes are refused, so the file under test is never changed.
BOOL WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return FALSE; }

DWORD GetFileAttributesW(LPCWSTR path) {
  struct stat info;
  // Reports only directory versus anything else; a null path or a stat failure gives
  // INVALID_FILE_ATTRIBUTES.
  if (!path || ::stat(NarrowPath(path).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFileAttributesA(LPCSTR path) { return path ? GetFileAttributesW(Widen(path).c_str()) : INVALID_FILE_ATTRIBUTES; }

BOOL CloseHandle(HANDLE) { return TRUE; }
BOOL FindClose(HANDLE) { return TRUE; }
HGLOBAL GlobalFree(HGLOBAL) { return nullptr; }
// No file or resource is opened through these in the fuzz build.
HANDLE CreateFileW(LPCWSTR, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) { return INVALID_HANDLE_VALUE; }
BOOL GetFileSizeEx(HANDLE, LARGE_INTEGER*) { return FALSE; }
BOOL ReadFile(HANDLE, LPVOID, DWORD, DWORD*, OVERLAPPED*) { return FALSE; }
HRSRC FindResourceExW(HMODULE, LPCWSTR, LPCWSTR, WORD) { return nullptr; }
DWORD SizeofResource(HMODULE, HRSRC) { return 0; }
HGLOBAL LoadResource(HMODULE, HRSRC) { return nullptr; }
LPVOID LockResource(HGLOBAL) { return nullptr; }
long RegCloseKey(HKEY) { return 0; }
HMODULE LoadLibraryW(LPCWSTR) { return nullptr; }
HMODULE GetModuleHandleW(LPCWSTR) { return nullptr; }
BOOL FreeLibrary(HMODULE) { return TRUE; }
FARPROC GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
int GetSystemMetrics(int) { return 0; }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
void GetNativeSystemInfo(SYSTEM_INFO* info) {
  // A 64-bit x86 machine with 4096-byte pages and the reserved field zero.
  if (info) *info = SYSTEM_INFO{PROCESSOR_ARCHITECTURE_AMD64, 0, 4096};
}
void OutputDebugStringW(LPCWSTR) {}
void OutputDebugStringA(LPCSTR) {}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return 1; }
// usleep takes microseconds.
void Sleep(DWORD milliseconds) { ::usleep(milliseconds * 1000u); }

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (!path || !mode) return nullptr;
  // The path goes through NarrowPath; the mode is only converted to UTF-8, so L"rb" stays "rb".
  return std::fopen(NarrowPath(path).c_str(), EncodeUtf8(mode, std::wcslen(mode)).c_str());
}

int _wstat64(const wchar_t* path, struct _stat64* status) {
  struct stat info;
  // Fills only the size field; returns -1 on a null argument or a stat failure and 0 on success.
  if (!path || !status || ::stat(NarrowPath(path).c_str(), &info) != 0) return -1;
  status->st_size = info.st_size;
  return 0;
}
