// Downloads one package with the downloader of a download type (1
// single-stream, 2 system, 3 multi-part) and prints the outcome, the time to
// the verified package and the process's peak memory as key=value lines. Run
// by run-single.sh (type 1 on the loopback server) and run-latency.sh (types
// 1 and 3 over a latency link, with the link's test CA).
//   download_bench.exe TYPE URL DESTINATION [CA_FILE]
#include <windows.h>
#include <psapi.h>

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/text_convert.h"
#include "download/download_codes.h"
#include "download/downloader_factory.h"
#include "download/tls_trust.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) {
    fwprintf(stderr, L"usage: download_bench TYPE URL DESTINATION [CA_FILE]\n");
    return 2;
  }
  curl_global_init(CURL_GLOBAL_ALL);
  // Verification as the product does it on Windows; under Wine only a named
  // CA file makes Schannel check the chain.
  if (argc == 5) DownloadTls::SetCaFileForTesting(Utils::WideToMultiByte(argv[4], CP_ACP));
  std::mutex lock;
  std::condition_variable ended;
  int32_t outcome = 0;
  double value = 0.0;

  const auto began = std::chrono::steady_clock::now();
  {
    auto downloader = CreateDownloader(
        _wtoi(argv[1]),
        [&](int32_t code, double codeValue, const wchar_t*) {
          if (code != DL_CODE_SUCCESS && code != DL_CODE_FAIL) return;
          std::lock_guard<std::mutex> hold(lock);
          outcome = code;
          value = codeValue;
          ended.notify_all();
        },
        argv[2], argv[3]);
    downloader->Start();
    std::unique_lock<std::mutex> hold(lock);
    ended.wait(hold, [&] { return outcome != 0; });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  printf("outcome=%d\nvalue=%g\nseconds=%.3f\npeak_working_set_mib=%.1f\npeak_private_mib=%.1f\n", outcome, value,
         seconds, memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
  curl_global_cleanup();
  return outcome == DL_CODE_SUCCESS ? 0 : 1;
}
