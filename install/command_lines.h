#pragma once

// The command lines of the package and of the previous uninstaller. Pure.

#include <string>

#include "install/installation_options.h"

// `packageCommand` (the package path in double quotes), " /S -console=show
// -version=1.0.0", the four flags, then only when given: the quoted language,
// the extra command, the quoted folder (-instdir=) and the unquoted folder
// (/D=, always last).
std::wstring ComposePackageCommandLine(const std::wstring& packageCommand, const InstallationOptions& options);

// The copy's path in double quotes, the silent switch, the two privilege
// answers, the console switch and the installation folder after "_?="
// (unquoted, last).
std::wstring ComposeUninstallCommandLine(const std::wstring& uninstallerCopy, bool adminAccount, bool elevated,
                                         const std::wstring& installFolder);
