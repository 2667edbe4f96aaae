#include "tracking/tracker_state.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/ini_text.h"
#include "base/text_convert.h"

#include "tracking/distinct_id.h"
#include "tracking/tracker_environment.h"
#include "tracking/tracking_constants.h"

namespace volen {
namespace beacon {

namespace {

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Slashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::wstring Wide(const std::string& ansi) { return Utils::MultiByteToWide(ansi, CP_ACP); }

void LogRefused(const char* what, const std::string& path, const std::wstring& why) {
  LOG_LINE(L"volen::beacon::TrackerFiles", L"%S refused (%s), kept in memory only: %S\r\n", what, why.c_str(),
           path.c_str());
}

// The state file as initialisation text, read through the checked folder
// walk like every write; a file that cannot be read counts as missing.
bool ReadStateText(const std::string& file, Utils::IniText& text, bool& utf16) {
  utf16 = false;
  if (file.empty()) return false;
  std::string bytes;
  std::wstring why;
  bool found = false;
  if (!Utils::ReadConfinedFile(Wide(file), bytes, why, &found)) {
    LogRefused("reading", file, why);
    return false;
  }
  text = Utils::IniText(Utils::DecodeIniBytes(bytes, utf16));
  return found;
}

// Values are read into 128 bytes, as the files of other tools of the product
// expect.
std::string ReadValue(const Utils::IniText& text, const char* section, const char* key) {
  std::string value = Utils::WideToMultiByte(text.Get(Wide(section), Wide(key)), CP_ACP);
  if (value.size() > 127) value.resize(127);
  return value;
}

using Values = std::vector<std::pair<const char*, std::string>>;

// Rewrites the file with `values` set in `section`, its other lines kept:
// the whole file is replaced at once, so a kill leaves the old or the new
// one.
void WriteValues(const std::string& file, const char* section, const Values& values) {
  if (file.empty()) return;
  Utils::IniText text;
  bool utf16 = false;
  ReadStateText(file, text, utf16);
  for (const auto& value : values) text.Set(Wide(section), Wide(value.first), Wide(value.second));
  std::wstring why;
  if (!Utils::ReplaceConfinedFile(Wide(file), Utils::EncodeIniText(text.Text(), utf16), false, why)) {
    LogRefused("writing", file, why);
  }
}

}  // namespace

std::string RefuseSharedStatePointer(const std::string& pointer, const std::vector<std::string>& userDataFolders) {
  const std::string path = Slashes(pointer);
  for (const unsigned char c : path) {
    if (c < 0x20 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') return "a character no path has";
  }
  // Only "X:\..." (no UNC share, no device or "\\?\" form, no stream).
  if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\' ||
      path.find(':', 2) != std::string::npos) {
    return "not a full local path";
  }
  for (size_t start = 3; start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (step.empty() || step == "." || step == ".." || step.back() == '.' || step.back() == ' ') {
      return "a relative or empty step";
    }
    start = end + 1;
  }
  for (std::string folder : userDataFolders) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != '\\' ||
        ::_strnicmp(path.c_str(), folder.c_str(), folder.size()) != 0) {
      continue;
    }
    return std::string();
  }
  return "outside the user's application data";
}

bool EnsureFolders(const std::string& path) {
  std::wstring why;
  if (Utils::ConfinedFolder::Open(Wide(Slashes(path)), true, why).IsOpen()) return true;
  LogRefused("folder", path, why);
  return false;
}

std::string ReadSharedStatePointer(const std::string& exeFolder) {
  // An unknown folder would make the name "\Set.ini": the root of the
  // current drive, which is nobody's pointer.
  if (exeFolder.empty()) return std::string();
  const std::string file = exeFolder + "\\" + texts::kSharedPointerFile;
  if (!PathExists(file)) return std::string();
  // Only read: what it names is judged before anything is written there.
  char value[128] = {};
  ::GetPrivateProfileStringA(texts::kSharedPointerSection, texts::kSharedPointerKey, "", value, sizeof(value),
                             file.c_str());
  return Slashes(value);
}

bool ResolveStatePaths(TrackerState& state, const std::string& appName, const std::string& sharedPointer,
                       const std::string& baseFolder) {
  const size_t lastSlash = sharedPointer.find_last_of('\\');
  if (!sharedPointer.empty() && lastSlash != std::string::npos) {
    const std::string folder = sharedPointer.substr(0, lastSlash) + "\\";
    if (EnsureFolders(folder)) {
      state.statePath = sharedPointer;
      state.dataFolder = folder;
      return true;
    }
  }
  if (baseFolder.empty()) {
    // No folder of the user's to keep files in: a path from the drive's
    // root (or the current folder, System32 for an elevated process) would
    // be an elevated write where the user has no business; the state lives
    // in memory only.
    state.dataFolder.clear();
    state.statePath.clear();
  } else {
    state.dataFolder = baseFolder + texts::kLocalFolder + appName + "\\";
    EnsureFolders(state.dataFolder);
    state.statePath = state.dataFolder + appName + "_" + texts::kStateFileSuffix;
  }
  return sharedPointer.empty() || lastSlash == std::string::npos;
}

void LoadState(TrackerState& state) {
  state.loginId.clear();
  state.distinctId.clear();
  state.primaryDistinctId.clear();
  state.url.clear();
  state.loggedIn = false;
  Utils::IniText text;
  bool utf16 = false;
  if (ReadStateText(state.statePath, text, utf16)) {
    state.distinctId = ReadValue(text, texts::kSectionBase, texts::kKeyDistinctId);
    state.primaryDistinctId = ReadValue(text, texts::kSectionBase, texts::kKeyPrimaryDistinctId);
    if (state.primaryDistinctId.empty()) state.primaryDistinctId = state.distinctId;
    state.loginId = ReadValue(text, texts::kSectionBase, texts::kKeyUserId);
    state.vipLevel = std::atoi(ReadValue(text, texts::kSectionBase, texts::kKeyUserVipLevel).c_str());
    state.loggedIn = ReadValue(text, texts::kSectionBase, texts::kKeyLoggedIn) == texts::kLoggedIn;
    state.url = ReadValue(text, texts::kSectionBase, texts::kKeyUrl);
  }
  if (state.distinctId.empty()) {
    state.distinctId = NewDistinctId(CurrentTrackerEnvironment().createGuid);
    SaveState(state);
  }
}

void ReconcileState(TrackerState& state, const std::string& endpoint) {
  if (state.url == endpoint && !state.distinctId.empty()) return;
  state.loginId.clear();
  state.loggedIn = false;
  if (state.primaryDistinctId.empty()) {
    state.primaryDistinctId = NewDistinctId(CurrentTrackerEnvironment().createGuid);
    state.distinctId = state.primaryDistinctId;
  } else {
    state.distinctId = state.primaryDistinctId;
  }
  state.url = endpoint;
  SaveState(state);
}

void SaveState(const TrackerState& state) {
  WriteValues(state.statePath, texts::kSectionBase,
              {{texts::kKeyDistinctId, state.distinctId},
               {texts::kKeyPrimaryDistinctId, state.primaryDistinctId},
               {texts::kKeyUserId, state.loginId},
               {texts::kKeyUserVipLevel, std::to_string(state.vipLevel)},
               {texts::kKeyUrl, state.url},
               {texts::kKeyLoggedIn, state.loggedIn ? texts::kLoggedIn : texts::kLoggedOut}});
}

void SaveAppFacts(const TrackerState& state, const std::string& appStore, const std::string& appName,
                  const std::string& appVersion) {
  WriteValues(state.statePath, texts::kSectionUninstall,
              {{texts::kKeyAppStore, appStore}, {texts::kKeyAppName, appName}, {texts::kKeyAppVersion, appVersion}});
}

}  // namespace beacon
}  // namespace volen
