#include "install/held_process_start.h"

#include <exception>

#include "base/debug_log.h"
#include "base/scoped_handle.h"
#include "install/file_identity.h"

namespace {

// The exit code of a process ended because its image was not the checked file.
constexpr UINT kImageMismatchExitCode = 0xC0000022;  // STATUS_ACCESS_DENIED

std::wstring ImagePath(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process, 0, &path[0], &length)) return {};
  path.resize(length);
  return path;
}

}  // namespace

bool ProcessImageIs(HANDLE process, HANDLE heldImage) {
  const std::wstring path = ImagePath(process);
  if (path.empty()) return false;
  // Opened for its identity only, whatever else has it open.
  Utils::ScopedHandle image(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  return image && FileIdentity::SameFile(image.Get(), heldImage);
}

HeldStart StartHeldProgram(Utils::ChildProcess& child, const std::wstring& commandLine, HANDLE heldImage) {
  try {
    child.CreatePipes();
    child.StartSuspended(commandLine);  // a command line of 1024 characters or more throws too
  } catch (const std::exception&) {
    return HeldStart::NotStarted;
  }
  if (!ProcessImageIs(child.ProcessHandle(), heldImage)) {
    LOG_LINE(L"StartHeldProgram", L"the started image is not the checked file; ended unrun: %s\r\n",
             commandLine.c_str());
    ::TerminateProcess(child.ProcessHandle(), kImageMismatchExitCode);
    DWORD exitCode = 0;
    child.WaitForExit(exitCode);
    return HeldStart::ImageMismatch;
  }
  if (!child.Resume()) {
    ::TerminateProcess(child.ProcessHandle(), kImageMismatchExitCode);
    DWORD exitCode = 0;
    child.WaitForExit(exitCode);
    return HeldStart::NotStarted;
  }
  return HeldStart::Started;
}
