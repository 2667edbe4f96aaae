#include "settings/installer_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <utility>
#include <vector>

#include "base/scoped_handle.h"
#include "utils/path_probes.h"

namespace {

constexpr wchar_t kFolderSwitch[] = L"/D=";

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

// Where "/D=" starts an argument outside quotes in `text`, or npos. The
// program path (the first argument) is passed over: it may itself be quoted.
// Judged by the system's own splitter, so that "/D=" is found exactly where
// the arguments before it end, whatever quotes and backslashes they hold
// ("\\\"" is a quote inside an argument, not its end): a marker put at a
// candidate position must come back as an argument of its own.
size_t FindFolderSwitch(const std::wstring& text) {
  constexpr wchar_t kMarker[] = L"\x01";
  for (size_t at = text.find(kFolderSwitch, 1); at != std::wstring::npos; at = text.find(kFolderSwitch, at + 1)) {
    if (!IsSpace(text[at - 1])) continue;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW((text.substr(0, at) + kMarker).c_str(), &count);
    if (!arguments) continue;
    const Utils::ScopedLocalMemory owner(reinterpret_cast<HLOCAL>(arguments));
    if (count >= 2 && std::wstring(arguments[count - 1]) == kMarker) return at;
  }
  return std::wstring::npos;
}

// The system's split. It answers an empty text with this program's own path;
// an empty command line has no arguments at all.
std::vector<std::wstring> SplitArguments(const std::wstring& text) {
  std::vector<std::wstring> arguments;
  if (text.empty()) return arguments;
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(text.c_str(), &count);
  if (!split) return arguments;
  const Utils::ScopedLocalMemory owner(reinterpret_cast<HLOCAL>(split));
  arguments.assign(split, split + count);
  return arguments;
}

CommandLineOptions OptionsOf(const std::vector<std::wstring>& arguments) {
  CommandLineOptions::Map options;
  for (const std::wstring& argument : arguments) {
    const size_t equals = argument.find(L'=');
    if (!argument.empty() && argument[0] == L'-' && equals != std::wstring::npos) {
      options.emplace(argument.substr(0, equals), argument.substr(equals + 1));
    } else {
      options.emplace(argument, std::wstring());
    }
  }
  return CommandLineOptions(std::move(options));
}

// "/S" or "-silent", "-launch", the first "-log="; any other "/" switch is
// refused (the first one named). Other "-key=value" options belong to the
// settings and are passed over here.
void TakeSwitches(const std::vector<std::wstring>& arguments, UnattendedOptions& options) {
  bool logSeen = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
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
}

}  // namespace

InstallerCommandLine ParseInstallerCommandLine(const std::wstring& commandLine) {
  InstallerCommandLine parsed;
  UnattendedOptions& unattended = parsed.Unattended;
  const size_t folderAt = FindFolderSwitch(commandLine);
  if (folderAt != std::wstring::npos) {
    std::wstring folder = commandLine.substr(folderAt + 3);
    while (!folder.empty() && (IsSpace(folder.back()) || folder.back() == L'\r' || folder.back() == L'\n'))
      folder.pop_back();
    unattended.Folder = folder;
    if (!Utils::IsAbsoluteFolder(folder)) unattended.Error = L"/D= needs an absolute folder: \"" + folder + L"\"";
  }

  const std::wstring options = commandLine.substr(0, folderAt);
  const std::vector<std::wstring> arguments = SplitArguments(options);
  parsed.Options = OptionsOf(arguments);
  // Blanks alone name no switch (the splitter would make a program path of
  // them).
  if (options.find_first_not_of(L" \t") != std::wstring::npos) TakeSwitches(arguments, unattended);
  return parsed;
}
