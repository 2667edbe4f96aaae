// "VolenInstallerConfig.ini" beside the installer, read through the profile
// functions into the settings record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "settings/installer_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process and reused, so each input overwrites the same file; if mkdtemp fails,
  // /tmp is used.
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz_settings_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  const std::string file = folder + "/VolenInstallerConfig.ini";
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  InstallerSettings settings = ProfileSettings();
  // The shim's NarrowPath drops Z: and turns backslashes into slashes, so this names setup.exe
  // inside the folder, beside the file just written.
  LoadSettingsFile(settings, L"Z:" + std::wstring(folder.begin(), folder.end()) + L"\\setup.exe");
  return 0;
}
