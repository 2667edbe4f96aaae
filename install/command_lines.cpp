/*
 * Composes both command lines as plain strings. The package line's switches come in a fixed order,
 * and its optional parts are added only when they are non-empty.
 */
#include "install/command_lines.h"

namespace {

// Lowercase words, as the switches take them.
const wchar_t* TrueFalse(bool value) { return value ? L"true" : L"false"; }

}  // namespace

std::wstring ComposePackageCommandLine(const std::wstring& packageCommand, const InstallationOptions& options) {
  std::wstring line = packageCommand;
  line += L" /S -console=show -version=1.0.0";
  line += L" -adminact=";
  // For example, AdminAccount true and Elevated false give " -adminact=true
  // -authorizationact=false".
  line += TrueFalse(options.AdminAccount);
  line += L" -authorizationact=";
  line += TrueFalse(options.Elevated);
  line += L" -dsc=";
  line += TrueFalse(options.DesktopShortcut);
  line += L" -ssc=";
  line += TrueFalse(options.QuickLaunchShortcut);
  if (!options.Language.empty()) line += L" -inslang=\"" + options.Language + L"\"";
  // Appended verbatim, so any quoting is the caller's.
  if (!options.ExtraCommand.empty()) line += L" " + options.ExtraCommand;
  if (!options.InstallFolder.empty()) {
    line += L" -instdir=\"" + options.InstallFolder + L"\"";
    line += L" /D=" + options.InstallFolder;
  }
  return line;
}

std::wstring ComposeUninstallCommandLine(const std::wstring& uninstallerCopy, bool adminAccount, bool elevated,
                                         const std::wstring& installFolder) {
  // Quoted: the copy sits in the user's temporary folder, whose path may
  // hold spaces, and an unquoted one lets CreateProcessW try its prefixes.
  return L"\"" + uninstallerCopy + L"\" /S -adminact=" + TrueFalse(adminAccount) + L" -authorizationact=" +
         TrueFalse(elevated) + L" -console=show _?=" + installFolder;
}
