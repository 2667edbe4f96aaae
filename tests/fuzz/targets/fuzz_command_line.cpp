// The installer's command line: the options of the settings layer and those
// of an unattended installation, applied over the profile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "settings/installer_command_line.h"
#include "settings/installer_config.h"
#include "settings/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring commandLine = fuzz::Text(data, size);
  const InstallerCommandLine parsed = ParseInstallerCommandLine(commandLine);
  const CommandLineOptions& options = parsed.Options;
  InstallerSettings settings = ProfileSettings();
  ApplyEarlyCommandLineOptions(settings, options);
  ApplyCommandLineOptions(settings, options);
  for (const auto& option : options.Options()) {
    options.GetInt(option.first);
    options.GetDouble(option.first, 0.5);
    options.GetBool(option.first);
  }
  Settings::IsWebUrl(commandLine);
  Settings::IsNameSuffix(commandLine);
  ParsePublisherPins(commandLine);
  return 0;
}
