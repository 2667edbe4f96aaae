#pragma once
// The checks before an installation starts and the probes after a failed
// download, shared by the main window and the unattended run: the processes
// that keep an installation from starting, the default folder, free space and
// the package path's write test. Synchronous; any thread.

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/product_identity.h"

namespace InstallChecks {

// Processes that keep an installation from starting, and the folder names of
// the default folder; the product's identity spells them.
using Product::kAdminBaseFolder;
using Product::kProductExe;
using Product::kProductFolder;
using Product::kUninstallerCopyExe;

// Free space an installation needs, in GiB, and the size of one.
inline constexpr double kRequiredFreeGiB = 1.0;
inline constexpr double kBytesPerGiB = 1073741824.0;

// Id of the first process with exactly this executable file name, or 0.
DWORD FindProcess(const std::wstring& exeName);

// The folder an installation goes to when nobody chose one, and the account
// facts found on the way (the package gets both).
struct DefaultFolder {
  std::wstring Folder;
  bool ConsoleUserIsAdmin = false;
  bool RunningAsAdmin = false;
};
// The recorded folder while its uninstaller exists; otherwise the product
// folder under %APPDATA%\volen for an administrator running elevated, else
// under the (32-bit) program files folder.
DefaultFolder FindDefaultFolder(const std::wstring& recordedPath, const std::wstring& previousUninstaller);

// The volume a folder lives on, as the free-space query wants it.
std::wstring DriveOf(const std::wstring& folder);
// Bytes free to this user on the volume of `folder`; 0 when unknown.
std::uint64_t FreeBytesOn(const std::wstring& folder);

// False when the package could not have created a usable file at `path`: a
// file there that will not go away, or one that cannot be created.
bool PackagePathWritable(const std::wstring& path);

// A code the pipeline reports as a double, as a long: not-a-number is 0,
// anything past either end is clamped.
long ToCode(double value);

}  // namespace InstallChecks
