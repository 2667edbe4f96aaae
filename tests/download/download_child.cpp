// A program run that downloads one package and is killed on the way by the
// test that started it (the installer killed, or the machine losing power).
//   download_child.exe TYPE URL DESTINATION
#include <windows.h>

#include <curl/curl.h>

#include <cstdlib>

#include "download/download_codes.h"
#include "download/downloader_factory.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  curl_global_init(CURL_GLOBAL_ALL);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto downloader = CreateDownloader(
      _wtoi(argv[1]),
      [ended](int32_t code, double, const wchar_t*) {
        if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL) SetEvent(ended);
      },
      argv[2], argv[3]);
  downloader->Start();
  WaitForSingleObject(ended, INFINITE);
  return 0;
}
