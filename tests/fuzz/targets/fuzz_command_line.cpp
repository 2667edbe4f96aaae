// The installer's command line: the options of the settings layer and those
// of an unattended installation, applied over the profile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "settings/command_line_options.h"
#include "settings/installer_config.h"
#include "settings/unattended_options.h"
#include "settings/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring commandLine = fuzz::Text(data, size);
  const CommandLineOptions options = ParseCommandLine(commandLine);
  InstallerSettings settings = ProfileSettings();
  ApplyCommandLineOptions(settings, options);
  for (const auto& option : options.Options()) {
    options.GetInt(option.first);
    options.GetDouble(option.first, 0.5);
    options.GetBool(option.first);
  }
  const UnattendedOptions unattended = ParseUnattendedOptions(commandLine);
  (void)unattended;
  Settings::IsWebUrl(commandLine);
  Settings::IsNameSuffix(commandLine);
  ParsePublisherPins(commandLine);
  return 0;
}
