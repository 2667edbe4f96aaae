#pragma once

// The Microsoft C run-time's wide file functions, which the product calls
// without including windows.h; force-included into every file of the fuzz
// build.

#ifdef __cplusplus
#include <cstdint>
#include <cstdio>

struct _stat64 {
  int64_t st_size;
};

FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
int _wstat64(const wchar_t* path, struct _stat64* status);
#endif
