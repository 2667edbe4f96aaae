#include "tracking/native_track_logger.h"

#include <windows.h>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/text_convert.h"

namespace volen {
namespace beacon {

namespace {

// The log lives in the user's data folder, where the elevated installer
// must not follow a link: every access goes through the checked walk.
std::wstring Wide(const std::string& path) { return Utils::MultiByteToWide(path, CP_ACP); }

void LogRefused(const std::string& path, const std::wstring& why) {
  LOG_LINE(L"volen::beacon::NativeTrackLogger", L"log file refused (%s): %S\r\n", why.c_str(), path.c_str());
}

}  // namespace

NativeTrackLogger::~NativeTrackLogger() { close(); }

void NativeTrackLogger::open(const std::string& path) {
  if (path == m_Path) return;
  std::unique_lock<std::mutex> hold(m_Lock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  std::wstring folder;
  std::wstring name;
  std::wstring why;
  if (!Utils::SplitFilePath(Wide(path), folder, name)) {
    why = L"no file name";
  } else {
    const Utils::ConfinedFolder confined = Utils::ConfinedFolder::Open(folder, false, why);
    if (confined.IsOpen()) confined.CreateIfMissing(name, why);
  }
  if (!why.empty()) LogRefused(path, why);
  m_Path = path;
}

// Every call opens and closes the file itself: nothing stays open.
void NativeTrackLogger::close() {}

std::vector<std::string> NativeTrackLogger::readEntries() {
  std::lock_guard<std::mutex> hold(m_Lock);
  std::vector<std::string> entries;
  std::string bytes;
  std::wstring why;
  if (!m_Path.empty() && !Utils::ReadConfinedFile(Wide(m_Path), bytes, why)) LogRefused(m_Path, why);
  // Lines split at "\n" (a "\r" before it dropped, as text mode reads); a
  // last line without one counts too.
  std::string line;
  for (const char c : bytes) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      entries.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) entries.push_back(line);
  m_ReadPosition = static_cast<int>(entries.size());
  return entries;
}

void NativeTrackLogger::clear() {
  std::lock_guard<std::mutex> hold(m_Lock);
  std::wstring why;
  if (!m_Path.empty() && !Utils::ReplaceConfinedFile(Wide(m_Path), std::string(), false, why)) LogRefused(m_Path, why);
  m_ReadPosition = -1;
}

}  // namespace beacon
}  // namespace volen
