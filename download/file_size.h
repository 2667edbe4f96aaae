#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// Size of the file at `path` in bytes; -1 when it does not exist or cannot
// be examined.
inline int64_t FileSize(const std::wstring& path) {
  struct _stat64 status;
  if (_wstat64(path.c_str(), &status) != 0 || status.st_size < 0) return -1;
  return static_cast<int64_t>(status.st_size);
}
