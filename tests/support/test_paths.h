#pragma once

#include <string>

// Paths of the checkout and the build tree as the tests see them. The build
// passes them in as Unix paths; Wine maps the Unix root to drive Z:.
namespace testing_support {

// "/a/b" -> "Z:\a\b" (for Windows APIs).
std::wstring UnixToWindowsPath(const std::string& unixPath);

std::string SourceDir();        // Unix path of the checkout
std::string BinaryDir();        // Unix path of the build tree
std::string HostPython();       // Unix path of python3 for the test servers

// Makes `link` (a Unix path) a symbolic link to `target` with the host's
// ln: Wine shows a link to a folder as a reparse point and resolves both
// kinds in a handle's final path, as Windows does a junction. False when
// the link could not be made.
bool MakeUnixLink(const std::string& target, const std::string& link);
// The same as a hard link (a second name of one file).
bool MakeUnixHardLink(const std::string& target, const std::string& link);

// A fresh, empty Unix folder under /tmp for one test, removed by its owner.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& UnixPath() const { return m_UnixPath; }
  std::wstring WindowsPath() const { return UnixToWindowsPath(m_UnixPath); }
  // Windows path of a file inside the folder.
  std::wstring File(const std::string& name) const { return UnixToWindowsPath(m_UnixPath + "/" + name); }

 private:
  std::string m_UnixPath;
};

}  // namespace testing_support
