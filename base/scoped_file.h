#pragma once

// The one owner of a C run-time FILE*: closed on destruction. A caller that
// must know whether the final flush worked closes it itself with
// fclose(file.release()).

#include <cstdio>
#include <memory>
#include <string>

namespace Utils {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

// _wfopen into an owner; empty when the file cannot be opened.
inline ScopedFile OpenFile(const std::wstring& path, const wchar_t* mode) {
  return ScopedFile(_wfopen(path.c_str(), mode));
}

}  // namespace Utils
