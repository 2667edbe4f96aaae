#pragma once

// The tracker's identity and its files: where the data folder is, the state
// file (a Windows initialisation file in the ANSI code page) and how a stored
// identity is reconciled with the endpoint in use. Used on the thread that
// initialises, logs in, pays or releases the tracker; no file lock.

#include <string>
#include <vector>

namespace volen {
namespace beacon {

struct TrackerState {
  bool loggedIn = false;          // "isLogined"
  std::string loginId;            // "UserId"
  std::string distinctId;         // "DistinctId"
  std::string primaryDistinctId;  // "PrimaryDistinctId"
  int vipLevel = 0;               // "UserVipLevel"
  std::string logPath;
  std::string locale;
  std::string dataFolder;  // always ends with "\"
  std::string statePath;
  std::string url;  // "URL": the endpoint the identity belongs to
};

// Creates every missing folder along `path` ("/" counts as "\"), walking
// from the drive's root without following a link (base/confined_files.h);
// false, logged, at a link on the way or a folder that cannot be created.
bool EnsureFolders(const std::string& path);

// The "VLBeaconAnalyticsIni" value of "Set.ini" in `exeFolder` with "/"
// turned into "\"; empty when there is no such file or `exeFolder` is
// empty (the executable's folder is unknown: nothing is looked up).
std::string ReadSharedStatePointer(const std::string& exeFolder);

// Why the pointer may not be followed, or empty when it may: it must name a
// file inside one of `userDataFolders` (the current user's own application
// data), without "." or ".." steps, streams or devices. Anything else
// would let whoever wrote "Set.ini" beside the elevated installer choose
// where it writes. Links on the way are refused when its folder is made
// (ResolveStatePaths).
std::string RefuseSharedStatePointer(const std::string& pointer, const std::vector<std::string>& userDataFolders);

// Data folder and state file from the shared pointer (when it names a path
// with a "\") or from `baseFolder` + "\VLLocal\" + appName + "\"; creates
// the folders. A pointer whose folder is refused (a link on the way) gives
// the default files and false.
bool ResolveStatePaths(TrackerState& state, const std::string& appName, const std::string& sharedPointer,
                       const std::string& baseFolder);

// Reads the "Base" keys; a missing id becomes a new one, which is saved.
void LoadState(TrackerState& state);
// An identity stored for another endpoint (or none) is logged out and
// returns to the installation's first anonymous id; saved when changed.
void ReconcileState(TrackerState& state, const std::string& endpoint);
// Writes the six "Base" keys (the whole file replaced at once, its other
// lines kept). Every file of the tracker is read and written through
// base/confined_files.h: a refused file is logged and the state lives on in
// memory only. Nothing happens for an empty path.
void SaveState(const TrackerState& state);
// Writes the "UninstallInfo" keys.
void SaveAppFacts(const TrackerState& state, const std::string& appStore, const std::string& appName,
                  const std::string& appVersion);

}  // namespace beacon
}  // namespace volen
