/*
 * Declares the Windows types, constants and functions the parsers name, with widths pinned through
 * <cstdint> so that DWORD, UINT and LONG stay 32 bits and the handle types are plain pointers. The
 * functions are defined in shim.cpp, except for the case-insensitive string compares, which are
 * defined inline here over towlower and the POSIX strcasecmp family. The error numbers below are
 * the values SetLastError stores there.
 */
#pragma once

// The few Windows declarations that the parsers under fuzzing include, for a
// native Linux build. Only what those files name is here; each function
// either does what Windows does for the inputs the parsers give it
// (code-page conversion, the command-line splitter, profile-string reads) or
// reports failure, which the product handles like any failing system call.
// wchar_t stays 32-bit; the conversions produce UTF-16 units in it, as
// Windows would.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <strings.h>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define FALSE 0
#define TRUE 1
#define MAX_PATH 260

typedef int BOOL;
typedef BOOL* PBOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits, because the native unsigned long is 64 bits on Linux.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef intptr_t LONG_PTR;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef void* HLOCAL;
typedef void* HKEY;
typedef void* HWND;
// A distinct struct pointer type, so HMODULE does not mix silently with the void* handles;
// ShimModule is only named, never defined here.
typedef struct ShimModule* HMODULE;
typedef HMODULE HINSTANCE;
typedef long HRESULT;
typedef int (*FARPROC)();
typedef DWORD COLORREF;
typedef void* HRSRC;
typedef void* HGLOBAL;
typedef struct _OVERLAPPED OVERLAPPED;
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
// Packs a resource ID into the low 16 bits of a pointer value: MAKEINTRESOURCEW(101) is the
// pointer 0x65.
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))

typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE;
typedef struct tagPOINT {
  LONG x, y;
} POINT;
// The anonymous struct lays the two 32-bit halves over QuadPart. LowPart comes first, which is the
// low half on little-endian machines.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
} LARGE_INTEGER;

// Only the leading three fields, the ones GetNativeSystemInfo fills.
typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
} SYSTEM_INFO;

// The same value as the pseudo-handle GetCurrentProcess returns.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// 0xFFFFFFFF, distinct from the 0x10 and 0x80 that GetFileAttributesW otherwise returns.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define CP_ACP 0
#define CP_UTF8 65001
#define SM_SERVERR2 89
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define ERROR_SUCCESS 0
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 1
#define OPEN_EXISTING 3
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// MAKELONG(0x1234, 0x5678) gives 0x56781234, and LOWORD and HIWORD take those halves back out.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// Counts elements only for real arrays; given a pointer, it divides the pointer size by the
// element size.
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, BOOL* usedDefault);
BOOL IsValidCodePage(UINT codePage);
DWORD GetLastError();
void SetLastError(DWORD error);

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);
HLOCAL LocalFree(HLOCAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
LPWSTR GetCommandLineW();
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR buffer, DWORD size,
                               LPCWSTR file);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                               LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int fallback, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetFileAttributesA(LPCSTR path);

BOOL CloseHandle(HANDLE handle);
BOOL FindClose(HANDLE search);
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
long RegCloseKey(HKEY key);
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
int GetSystemMetrics(int index);
HANDLE GetCurrentProcess();
void GetNativeSystemInfo(SYSTEM_INFO* info);
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);

// Compares towlower of each unit and stops at the first difference, at a shared terminator or
// after n units. The sign follows the lowered values, so L"ABC" against L"abd" gives -1.
inline int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const wint_t ca = towlower(static_cast<wint_t>(a[i]));
    const wint_t cb = towlower(static_cast<wint_t>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}
// The largest size_t as n makes the compare run until a difference or a shared NUL.
inline int _wcsicmp(const wchar_t* a, const wchar_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }
// The narrow forms go to POSIX strncasecmp and strcasecmp.
inline int _strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
