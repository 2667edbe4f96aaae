#include "settings/unattended_options.h"

#include <windows.h>
#include <shellapi.h>

#include "base/scoped_handle.h"
#include "utils/path_probes.h"

namespace {

constexpr wchar_t kFolderSwitch[] = L"/D=";

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

size_t FindFolderSwitch(const std::wstring& text) {
  // Judged by the system's own splitter, so that "/D=" is found exactly
  // where the arguments before it end, whatever quotes and backslashes they
  // hold ("\"" is a quote inside an argument, not its end): a marker put at
  // a candidate position must come back as an argument of its own.
  constexpr wchar_t kMarker[] = L"\x01";
  for (size_t at = text.find(kFolderSwitch, 1); at != std::wstring::npos; at = text.find(kFolderSwitch, at + 1)) {
    if (!IsSpace(text[at - 1])) continue;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW((text.substr(0, at) + kMarker).c_str(), &count);
    if (!arguments) continue;
    Utils::ScopedLocalMemory owner(reinterpret_cast<HLOCAL>(arguments));
    if (count >= 2 && std::wstring(arguments[count - 1]) == kMarker) return at;
  }
  return std::wstring::npos;
}

UnattendedOptions ParseUnattendedOptions(const std::wstring& commandLine) {
  UnattendedOptions options;
  std::wstring rest = commandLine;
  const size_t folderAt = FindFolderSwitch(commandLine);
  if (folderAt != std::wstring::npos) {
    std::wstring folder = commandLine.substr(folderAt + 3);
    while (!folder.empty() && (IsSpace(folder.back()) || folder.back() == L'\r' || folder.back() == L'\n'))
      folder.pop_back();
    rest = commandLine.substr(0, folderAt);
    options.Folder = folder;
    if (!Utils::IsAbsoluteFolder(folder)) options.Error = L"/D= needs an absolute folder: \"" + folder + L"\"";
  }

  // The splitter answers an empty text with this program's own path.
  if (rest.find_first_not_of(L" \t") == std::wstring::npos) return options;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(rest.c_str(), &count);
  if (!arguments) return options;
  Utils::ScopedLocalMemory owner(reinterpret_cast<HLOCAL>(arguments));
  bool logSeen = false;
  for (int i = 1; i < count; ++i) {
    const std::wstring argument = arguments[i];
    if (argument == L"/S" || argument == L"-silent") {
      options.Silent = true;
    } else if (argument == L"-launch") {
      options.Launch = true;
    } else if (argument.compare(0, 5, L"-log=") == 0) {
      if (!logSeen) options.LogPath = argument.substr(5);
      logSeen = true;
    } else if (!argument.empty() && argument[0] == L'/' && options.Error.empty()) {
      options.Error = L"unknown switch \"" + argument + L"\"";
    }
  }
  return options;
}
