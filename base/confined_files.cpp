#include "base/confined_files.h"

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace Utils {

namespace {

// ntdll is mapped into every process; its file functions are looked up once.
using NtCreateFileFunction = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                              PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtSetInformationFileFunction = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using RtlNtStatusToDosErrorFunction = ULONG(NTAPI*)(NTSTATUS);

struct NtFileFunctions {
  NtCreateFileFunction createFile = nullptr;
  NtSetInformationFileFunction setInformation = nullptr;
  RtlNtStatusToDosErrorFunction toDosError = nullptr;
};

template <typename Function>
Function NtdllFunction(const char* name) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name))) : nullptr;
}

const NtFileFunctions& Nt() {
  static const NtFileFunctions functions = [] {
    NtFileFunctions found;
    found.createFile = NtdllFunction<NtCreateFileFunction>("NtCreateFile");
    found.setInformation = NtdllFunction<NtSetInformationFileFunction>("NtSetInformationFile");
    found.toDosError = NtdllFunction<RtlNtStatusToDosErrorFunction>("RtlNtStatusToDosError");
    return found;
  }();
  return functions;
}

constexpr NTSTATUS kStatusNotFound = static_cast<NTSTATUS>(0xC0000034);      // STATUS_OBJECT_NAME_NOT_FOUND
constexpr NTSTATUS kStatusPathNotFound = static_cast<NTSTATUS>(0xC000003A);  // STATUS_OBJECT_PATH_NOT_FOUND
constexpr NTSTATUS kStatusNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kStatusSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileDispositionInformation = 13;

// FILE_RENAME_INFORMATION as the kernel takes it.
struct RenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::wstring ErrorText(const std::wstring& what, const std::wstring& path, unsigned long error) {
  return what + L" " + Quoted(path) + L" (error " + std::to_wstring(error) + L")";
}

unsigned long DosError(NTSTATUS status) {
  return Nt().toDosError ? Nt().toDosError(status) : static_cast<unsigned long>(status);
}

// One name, opened relative to `folder` without following a link.
NTSTATUS OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                      ULONG options, ScopedHandle& opened, ULONG_PTR* information = nullptr) {
  opened.Reset();
  if (!Nt().createFile) return static_cast<NTSTATUS>(0xC0000002);  // STATUS_NOT_IMPLEMENTED
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status = {};
  HANDLE handle = nullptr;
  const NTSTATUS result =
      Nt().createFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (NT_SUCCESS(result)) {
    opened.Reset(handle);
    if (information) *information = status.Information;
  }
  return result;
}

}  // namespace

std::wstring ResolvedPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.assign(length + 1, L'\0');
    length = ::GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

namespace {


bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && ::_wcsnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Whether `child` is directly inside `parent` (one more name, nothing
// else), as a step opened relative to the parent must be unless the system
// followed a link on its way.
bool IsDirectlyInside(const std::wstring& child, const std::wstring& parent) {
  std::wstring prefix = parent;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  if (child.size() <= prefix.size() || !SameText(child.substr(0, prefix.size()), prefix)) return false;
  return child.find(L'\\', prefix.size()) == std::wstring::npos;
}

// The checks every opened step and file must pass: not a reparse point, the
// expected kind, a single name for files, and resolved directly inside the
// folder it was opened from.
std::wstring CheckOpened(HANDLE handle, const std::wstring& parentResolved, const std::wstring& shownPath,
                         bool folder, std::wstring& resolved) {
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!::GetFileInformationByHandle(handle, &information)) {
    return ErrorText(L"cannot query", shownPath, ::GetLastError());
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Quoted(shownPath) + L" is a link (reparse point)";
  }
  const bool isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder != folder) return Quoted(shownPath) + (folder ? L" is not a folder" : L" is a folder");
  if (!folder && information.nNumberOfLinks != 1) return Quoted(shownPath) + L" has another name (a hard link)";
  resolved = ResolvedPathOf(handle);
  if (resolved.empty()) return ErrorText(L"cannot resolve", shownPath, ::GetLastError());
  if (!IsDirectlyInside(resolved, parentResolved)) {
    return Quoted(shownPath) + L" resolves to " + Quoted(resolved) + L" (a link on its way)";
  }
  return {};
}

// Marks a file this code created for deletion when its handle closes.
void DeleteThroughHandle(HANDLE handle) {
  if (!Nt().setInformation) return;
  IO_STATUS_BLOCK status = {};
  BOOLEAN remove = TRUE;
  Nt().setInformation(handle, &status, &remove, sizeof(remove), kFileDispositionInformation);
}

bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// Splits a full path into its root ("C:\", "\\server\share\") and its names.
bool SplitSteps(const std::wstring& path, std::wstring& root, std::vector<std::wstring>& steps, std::wstring& why) {
  std::wstring text = path;
  if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    text = L"\\\\" + text.substr(8);
  } else if (text.compare(0, 4, L"\\\\?\\") == 0) {
    text = text.substr(4);
  }
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  if (text.compare(0, 4, L"\\\\.\\") == 0) {
    why = Quoted(path) + L" is a device path";
    return false;
  }
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length >= full.size()) {
    full.assign(length + 1, L'\0');
    length = ::GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  if (length == 0 || length >= full.size()) {
    why = ErrorText(L"cannot resolve", path, ::GetLastError());
    return false;
  }
  full.resize(length);
  size_t rest = 0;
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    rest = 3;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    const size_t server = full.find(L'\\', 2);
    const size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
    rest = share == std::wstring::npos ? full.size() : share + 1;
  } else {
    why = Quoted(path) + L" is not a full local or network path";
    return false;
  }
  root = full.substr(0, rest);
  if (root.back() != L'\\') root += L'\\';
  steps.clear();
  for (size_t start = rest; start < full.size();) {
    size_t end = full.find(L'\\', start);
    if (end == std::wstring::npos) end = full.size();
    if (end > start) {
      const std::wstring name = full.substr(start, end - start);
      if (!IsPlainName(name)) {
        why = Quoted(path) + L" has a step no folder can have";
        return false;
      }
      steps.push_back(name);
    }
    start = end + 1;
  }
  return true;
}

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteAll(HANDLE file, const std::string& bytes, DWORD& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      error = ::GetLastError();
      return false;
    }
    done += written;
  }
  if (!::FlushFileBuffers(file)) {
    error = ::GetLastError();
    return false;
  }
  return true;
}

}  // namespace

ConfinedFolder ConfinedFolder::Open(const std::wstring& path, bool create, std::wstring& why, bool* missing) {
  why.clear();
  if (missing) *missing = false;
  std::wstring root;
  std::vector<std::wstring> steps;
  if (!SplitSteps(path, root, steps, why)) return {};
  ScopedHandle rootHandle(::CreateFileW(root.c_str(), kFolderAccess | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!rootHandle) {
    why = ErrorText(L"cannot open the root", root, ::GetLastError());
    return {};
  }
  std::wstring resolved = ResolvedPathOf(rootHandle.Get());
  if (resolved.empty()) {
    why = ErrorText(L"cannot resolve the root", root, ::GetLastError());
    return {};
  }
  ConfinedFolder folder(std::move(rootHandle), std::move(resolved));
  std::wstring relative;
  for (const std::wstring& step : steps) relative += (relative.empty() ? L"" : L"\\") + step;
  return relative.empty() ? std::move(folder) : folder.Descend(relative, create, why, missing);
}

ConfinedFolder ConfinedFolder::Descend(const std::wstring& relative, bool create, std::wstring& why,
                                       bool* missing) const {
  why.clear();
  if (missing) *missing = false;
  if (!IsOpen()) {
    why = L"no folder is open";
    return {};
  }
  ScopedHandle current;
  std::wstring currentResolved = m_Resolved;
  HANDLE parent = m_Handle.Get();
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    const std::wstring name = relative.substr(start, end - start);
    start = end + 1;
    if (name.empty() && end == relative.size()) break;  // a trailing separator
    const std::wstring shown = currentResolved + (currentResolved.back() == L'\\' ? L"" : L"\\") + name;
    if (!IsPlainName(name)) {
      why = Quoted(shown) + L" is not a plain folder name";
      return {};
    }
    ScopedHandle next;
    const NTSTATUS status = OpenRelative(parent, name, kFolderAccess, kShareAll, create ? FILE_OPEN_IF : FILE_OPEN,
                                         FILE_DIRECTORY_FILE, next);
    if (!NT_SUCCESS(status)) {
      if (missing) *missing = status == kStatusNotFound || status == kStatusPathNotFound;
      why = ErrorText(L"cannot open the folder", shown, DosError(status));
      return {};
    }
    std::wstring nextResolved;
    why = CheckOpened(next.Get(), currentResolved, shown, true, nextResolved);
    if (!why.empty()) return {};
    current = std::move(next);
    currentResolved = std::move(nextResolved);
    parent = current.Get();
  }
  if (!current) {
    // No step: the same folder once more.
    HANDLE duplicate = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), m_Handle.Get(), ::GetCurrentProcess(), &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      why = ErrorText(L"cannot duplicate the handle of", m_Resolved, ::GetLastError());
      return {};
    }
    current.Reset(duplicate);
  }
  return ConfinedFolder(std::move(current), std::move(currentResolved));
}

ScopedHandle ConfinedFolder::OpenFile(const std::wstring& name, FileOpen how, std::wstring& why, long* openStatus) const {
  why.clear();
  if (openStatus) *openStatus = 0;
  const std::wstring shown = m_Resolved + (m_Resolved.empty() || m_Resolved.back() == L'\\' ? L"" : L"\\") + name;
  if (!IsOpen()) {
    why = L"no folder is open for " + Quoted(name);
    return {};
  }
  if (!IsPlainName(name)) {
    why = Quoted(shown) + L" is not a plain file name";
    return {};
  }
  ACCESS_MASK access = GENERIC_READ;
  ULONG share = kShareAll;
  if (how == FileOpen::Append) {
    // Append-only: every write lands at the current end, also when another
    // process appends to the same file.
    access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  } else if (how == FileOpen::CreateNew) {
    access = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ;
  }
  // An existing file is opened as it is; a missing one is created on its
  // own (with the right to take it back), never both in one step, so that
  // nothing is made through a link that the open would follow.
  ScopedHandle file;
  NTSTATUS status = kStatusNotFound;
  bool created = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (how != FileOpen::CreateNew) {
      status = OpenRelative(m_Handle.Get(), name, access, share, FILE_OPEN, FILE_NON_DIRECTORY_FILE, file);
      if (status != kStatusNotFound || how == FileOpen::Read) break;
    }
    status = OpenRelative(m_Handle.Get(), name, access | DELETE, share, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    created = NT_SUCCESS(status);
    if (status != kStatusNameCollision || how == FileOpen::CreateNew) break;
  }
  if (openStatus) *openStatus = status;
  if (!NT_SUCCESS(status)) {
    why = ErrorText(L"cannot open", shown, DosError(status));
    return {};
  }
  std::wstring resolved;
  why = CheckOpened(file.Get(), m_Resolved, shown, false, resolved);
  if (!why.empty()) {
    // Made by this call where it must not be (through a link Wine
    // followed): taken back.
    if (created) DeleteThroughHandle(file.Get());
    return {};
  }
  return file;
}

bool ConfinedFolder::ReadAll(const std::wstring& name, std::string& bytes, std::wstring& why, bool* found,
                              size_t limit) const {
  bytes.clear();
  long status = 0;
  ScopedHandle file = OpenFile(name, FileOpen::Read, why, &status);
  const bool exists = status != kStatusNotFound;
  if (found) *found = exists;
  if (!exists) {
    why.clear();
    return true;
  }
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file.Get(), &size)) {
    why = ErrorText(L"cannot size", name, ::GetLastError());
    return false;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > limit) {
    why = Quoted(name) + L" is larger than " + std::to_wstring(limit) + L" bytes";
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!::ReadFile(file.Get(), &bytes[done], chunk, &got, nullptr)) {
      why = ErrorText(L"cannot read", name, ::GetLastError());
      bytes.clear();
      return false;
    }
    if (got == 0) break;  // shorter now than when it was sized
    done += got;
  }
  bytes.resize(done);
  return true;
}

bool ConfinedFolder::ReplaceWhole(const std::wstring& name, const std::string& bytes, std::wstring& why) const {
  // The new content goes to a file of this process's own first; a kill
  // before the rename leaves the old file as it was.
  const std::wstring temporary = name + L"." + std::to_wstring(::GetCurrentProcessId()) + L".new";
  long created = 0;
  ScopedHandle file = OpenFile(temporary, FileOpen::CreateNew, why, &created);
  if (!file && created == kStatusNameCollision) {
    // Left by a run of this process id that was killed before its rename.
    std::wstring ignored;
    if (Remove(temporary, ignored)) file = OpenFile(temporary, FileOpen::CreateNew, why);
  }
  if (!file) return false;
  DWORD error = ERROR_SUCCESS;
  if (!WriteAll(file.Get(), bytes, error)) {
    why = ErrorText(L"cannot write", temporary, error);
    DeleteThroughHandle(file.Get());
    return false;
  }
  std::vector<unsigned char> buffer(sizeof(RenameInformation) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = m_Handle.Get();
  rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
  NTSTATUS status = static_cast<NTSTATUS>(0xC0000002);
  // A reader that has the old file open without sharing deletion (another
  // tool reading its settings) holds the rename for a moment.
  for (int attempt = 0; attempt < 20; ++attempt) {
    IO_STATUS_BLOCK io = {};
    status = Nt().setInformation
                 ? Nt().setInformation(file.Get(), &io, rename, static_cast<ULONG>(buffer.size()),
                                       kFileRenameInformation)
                 : status;
    if (status != kStatusSharingViolation && status != kStatusAccessDenied) break;
    ::Sleep(25);
  }
  if (!NT_SUCCESS(status)) {
    why = ErrorText(L"cannot rename the new content over", m_Resolved + L"\\" + name, DosError(status));
    DeleteThroughHandle(file.Get());
    return false;
  }
  return true;
}

ScopedHandle ConfinedFolder::OpenForAppend(const std::wstring& name, std::wstring& why) const {
  return OpenFile(name, FileOpen::Append, why);
}

bool ConfinedFolder::Append(const std::wstring& name, const std::string& bytes, std::wstring& why) const {
  ScopedHandle file = OpenFile(name, FileOpen::Append, why);
  if (!file) return false;
  DWORD error = ERROR_SUCCESS;
  if (!WriteAll(file.Get(), bytes, error)) {
    why = ErrorText(L"cannot append to", name, error);
    return false;
  }
  return true;
}

bool ConfinedFolder::CreateIfMissing(const std::wstring& name, std::wstring& why) const {
  return OpenFile(name, FileOpen::Append, why).IsValid();
}

bool ConfinedFolder::Remove(const std::wstring& name, std::wstring& why) const {
  why.clear();
  if (!IsOpen() || !IsPlainName(name)) {
    why = Quoted(name) + L" cannot be deleted here";
    return false;
  }
  ScopedHandle file;
  const NTSTATUS status = OpenRelative(m_Handle.Get(), name, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                       FILE_NON_DIRECTORY_FILE, file);
  if (status == kStatusNotFound || status == kStatusPathNotFound) return true;
  if (!NT_SUCCESS(status)) {
    why = ErrorText(L"cannot open for deletion", name, DosError(status));
    return false;
  }
  std::wstring resolved;
  why = CheckOpened(file.Get(), m_Resolved, m_Resolved + L"\\" + name, false, resolved);
  if (!why.empty()) return false;
  IO_STATUS_BLOCK io = {};
  BOOLEAN remove = TRUE;
  const NTSTATUS deleted =
      Nt().setInformation ? Nt().setInformation(file.Get(), &io, &remove, sizeof(remove), kFileDispositionInformation)
                          : status;
  if (!NT_SUCCESS(deleted)) {
    why = ErrorText(L"cannot delete", name, DosError(deleted));
    return false;
  }
  return true;
}

bool SplitFilePath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos || separator + 1 >= path.size()) return false;
  folder = path.substr(0, separator + 1);
  name = path.substr(separator + 1);
  return true;
}

namespace {

template <typename Operation>
bool OnConfinedFile(const std::wstring& path, bool createFolders, std::wstring& why, Operation operation,
                    bool* missingFolder = nullptr) {
  std::wstring folderPath;
  std::wstring name;
  if (!SplitFilePath(path, folderPath, name)) {
    why = Quoted(path) + L" names no file in a folder";
    return false;
  }
  const ConfinedFolder folder = ConfinedFolder::Open(folderPath, createFolders, why, missingFolder);
  return folder.IsOpen() && operation(folder, name);
}

}  // namespace

bool ReplaceConfinedFile(const std::wstring& path, const std::string& bytes, bool createFolders, std::wstring& why) {
  return OnConfinedFile(path, createFolders, why, [&](const ConfinedFolder& folder, const std::wstring& name) {
    return folder.ReplaceWhole(name, bytes, why);
  });
}

bool AppendToConfinedFile(const std::wstring& path, const std::string& bytes, bool createFolders, std::wstring& why) {
  return OnConfinedFile(path, createFolders, why, [&](const ConfinedFolder& folder, const std::wstring& name) {
    return folder.Append(name, bytes, why);
  });
}

bool ReadConfinedFile(const std::wstring& path, std::string& bytes, std::wstring& why, bool* found) {
  bytes.clear();
  if (found) *found = false;
  bool missingFolder = false;
  const bool read = OnConfinedFile(
      path, false, why,
      [&](const ConfinedFolder& folder, const std::wstring& name) { return folder.ReadAll(name, bytes, why, found); },
      &missingFolder);
  if (missingFolder) why.clear();  // nothing there to read
  return read || missingFolder;
}

}  // namespace Utils
