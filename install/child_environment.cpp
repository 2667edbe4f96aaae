/*
 * Builds the start options for an elevated child: its current folder is the program's folder, TEMP
 * and TMP point at a Temp folder inside it (or at the folder itself when that cannot be opened),
 * and PATH is the machine's registry value rather than the installer's. SystemPath reads the HKLM
 * Path value and passes it through ExpandSystemReferences, which takes %SystemRoot% and %windir%
 * from GetSystemWindowsDirectoryW and other names from the same key. WithEnvironmentValues then
 * lays those three values over a copy of the installer's own environment block.
 */
#include "install/child_environment.h"

#include <windows.h>

#include <cwchar>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "utils/registry_access.h"

namespace {

constexpr wchar_t kSystemEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kTempFolderName[] = L"Temp";

// True only when the entry starts with the name in any case, followed at once by '='. "Path=C:\x"
// matches "PATH", but "PATHEXT=.exe" does not, because index 4 holds 'E'.
bool SameName(const std::wstring& entry, const std::wstring& name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         ::_wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0;
}

std::wstring SystemWindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
  // Zero is a failure, and MAX_PATH or more is the size needed when the buffer is too small, so
  // both fall back to the default folder.
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
  std::wstring text = folder;
  // The trailing backslash is dropped so "\system32" can be appended, but a drive root such as
  // "C:\" (three characters) keeps it.
  if (text.size() > 3 && text.back() == L'\\') text.pop_back();
  return text;
}

// %NAME% references of a system value, from the system's own folder and the
// system environment key; an unknown one stays as it is.
std::wstring ExpandSystemReferences(const std::wstring& text) {
  std::wstring expanded;
  for (size_t i = 0; i < text.size();) {
    const size_t open = text.find(L'%', i);
    // close is also npos when no '%' opens, so both cases copy the rest of the text as it is.
    const size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
    if (close == std::wstring::npos) {
      expanded.append(text, i, std::wstring::npos);
      break;
    }
    expanded.append(text, i, open - i);
    const std::wstring name = text.substr(open + 1, close - open - 1);
    std::wstring value;
    // For example, "%SystemRoot%\system32" becomes "C:\Windows\system32" when that is the system
    // folder.
    if (::_wcsicmp(name.c_str(), L"SystemRoot") == 0 || ::_wcsicmp(name.c_str(), L"windir") == 0) {
      value = SystemWindowsFolder();
    } else if (name.empty() || ::_wcsicmp(name.c_str(), L"Path") == 0 ||
               !Utils::ReadRegistryStringAt(HKEY_LOCAL_MACHINE, kSystemEnvironmentKey, name, value) ||
               value.find(L'%') != std::wstring::npos) {
      value = L"%" + name + L"%";
    }
    expanded += value;
    // The scan resumes after the closing '%'. "%%" and Path stay literal, and so does a value that
    // holds '%' itself, which keeps expansion to one level.
    i = close + 1;
  }
  return expanded;
}

}  // namespace

std::vector<std::wstring> WithEnvironmentValues(std::vector<std::wstring> entries,
                                                const std::vector<std::pair<std::wstring, std::wstring>>& values) {
  for (const auto& value : values) {
    bool found = false;
    for (std::wstring& entry : entries) {
      if (!SameName(entry, value.first)) continue;
      // Every entry that matches is rewritten in the caller's spelling, so "Path=..." becomes
      // "PATH=...".
      entry = value.first + L"=" + value.second;
      found = true;
    }
    // Names not found are appended in the order given.
    if (!found) entries.push_back(value.first + L"=" + value.second);
  }
  return entries;
}

std::wstring SystemPath() {
  std::wstring path;
  if (Utils::ReadRegistryStringAt(HKEY_LOCAL_MACHINE, kSystemEnvironmentKey, L"Path", path) && !path.empty()) {
    return ExpandSystemReferences(path);
  }
  const std::wstring windows = SystemWindowsFolder();
  return windows + L"\\system32;" + windows + L";" + windows + L"\\System32\\Wbem";
}

Utils::ChildStartOptions ElevatedChildOptions(const std::wstring& program) {
  // "C:\W\setup.exe" gives "C:\W\" and then "C:\W". A path with no separator gives an empty
  // folder.
  std::wstring workingFolder = program.substr(0, program.find_last_of(L"\\/") + 1);
  while (workingFolder.size() > 3 && workingFolder.back() == L'\\') workingFolder.pop_back();
  Utils::ChildStartOptions options;
  options.CurrentFolder = workingFolder;
  std::wstring temp = workingFolder;
  std::wstring why;
  const Utils::ConfinedFolder folder =
      Utils::ConfinedFolder::Open(workingFolder + L"\\" + kTempFolderName, true, why);
  if (folder.IsOpen()) {
    temp = workingFolder + L"\\" + kTempFolderName;
  } else {
    LOG_LINE(L"ElevatedChildOptions", L"no temporary folder in the working folder (%s); TEMP is the folder itself\r\n",
             why.c_str());
  }
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    // The block is NUL-terminated strings ending in an empty one, where the loop stops.
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(block);
  }
  options.Environment =
      WithEnvironmentValues(std::move(entries), {{L"PATH", SystemPath()}, {L"TEMP", temp}, {L"TMP", temp}});
  return options;
}
