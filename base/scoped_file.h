#pragma once

// The one owner of a C run-time FILE*: closed on destruction. A caller that
// must know whether the final flush worked closes it itself with
// fclose(file.Release()).

#include <cstdio>
#include <string>

#include "base/scoped_resource.h"

namespace Utils {

struct FileTraits {
  using Type = FILE*;
  static Type Empty() noexcept { return nullptr; }
  static bool IsValid(Type file) noexcept { return file != nullptr; }
  static void Close(Type file) noexcept { std::fclose(file); }
};
using ScopedFile = ScopedResource<FileTraits>;

// _wfopen into an owner; empty when the file cannot be opened.
inline ScopedFile OpenFile(const std::wstring& path, const wchar_t* mode) {
  return ScopedFile(_wfopen(path.c_str(), mode));
}

}  // namespace Utils
