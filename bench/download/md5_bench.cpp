// Times Utils::GetFileMd5 on one file and prints the digest, the seconds and
// the throughput as key=value lines. Run by run-md5.sh beside md5sum.
//   md5_bench.exe FILE
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "download/package_digest.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fwprintf(stderr, L"usage: md5_bench FILE\n");
    return 2;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(argv[1], GetFileExInfoStandard, &data)) return 1;
  const double mib = ((static_cast<double>(data.nFileSizeHigh) * 4294967296.0) + data.nFileSizeLow) / 1048576.0;
  const auto began = std::chrono::steady_clock::now();
  const std::string digest = Utils::GetFileMd5(std::wstring(argv[1]));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  printf("md5=%s\nseconds=%.3f\nmib_per_s=%.1f\n", digest.c_str(), seconds, mib / seconds);
  return digest.empty() ? 1 : 0;
}
