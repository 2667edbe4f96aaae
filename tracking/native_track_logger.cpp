#include "tracking/native_track_logger.h"

#include <windows.h>

#include <cstdio>

#include "base/scoped_file.h"

namespace volen {
namespace beacon {

NativeTrackLogger::~NativeTrackLogger() { close(); }

void NativeTrackLogger::open(const std::string& path) {
  if (path == m_Path) return;
  std::unique_lock<std::mutex> hold(m_Lock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Utils::ScopedFile created(fopen(path.c_str(), "w"));
  }
  m_Path = path;
}

// Every call opens and closes the file itself: nothing stays open.
void NativeTrackLogger::close() {}

std::vector<std::string> NativeTrackLogger::readEntries() {
  std::lock_guard<std::mutex> hold(m_Lock);
  std::vector<std::string> entries;
  // Text mode, lines split at "\n"; a last line without one counts too.
  Utils::ScopedFile in(fopen(m_Path.c_str(), "r"));
  std::string line;
  for (int c = in ? fgetc(in.Get()) : EOF; c != EOF; c = fgetc(in.Get())) {
    if (c == '\n') {
      entries.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) entries.push_back(line);
  m_ReadPosition = static_cast<int>(entries.size());
  return entries;
}

void NativeTrackLogger::clear() {
  std::lock_guard<std::mutex> hold(m_Lock);
  if (!m_Path.empty()) Utils::ScopedFile emptied(fopen(m_Path.c_str(), "w"));
  m_ReadPosition = -1;
}

}  // namespace beacon
}  // namespace volen
