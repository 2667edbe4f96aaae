/*
 * Start validates the command line, creates any missing pipes, limits inheritance to the child's
 * three pipe ends through an attribute list, builds an optional environment block and creates the
 * hidden process (under a token when one is given), then closes the child's ends here. Close and
 * WaitForExit act on the handles Start kept.
 */
#include "base/child_process.h"

#include <cwchar>
#include <vector>

#include "base/exception.h"

namespace Utils {

void ChildProcess::CreatePipes() {
  m_ErrorPipe = Pipe::Create();
  m_OutputPipe = Pipe::Create();
  m_InputPipe = Pipe::Create();
}

void ChildProcess::Start(const std::wstring& commandLine) {
  // A held process handle means an earlier Start succeeded; a size equal to the capacity leaves no
  // room for the terminator.
  if (m_Process || commandLine.size() >= kCommandLineCapacity || commandLine.find(L'\0') != std::wstring::npos) {
    throw Exception();
  }
  // Any closed pipe makes all three be recreated.
  if (!m_ErrorPipe.IsOpen() || !m_OutputPipe.IsOpen() || !m_InputPipe.IsOpen()) CreatePipes();
  // CreateProcessW may write into its command-line buffer, hence the writable member copy; the
  // zero fill supplies the terminator.
  std::wmemset(m_CommandLine, 0, kCommandLineCapacity);
  std::wmemcpy(m_CommandLine, commandLine.c_str(), commandLine.size());

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = m_InputPipe.ReadEnd();
  startup.StartupInfo.hStdOutput = m_OutputPipe.WriteEnd();
  startup.StartupInfo.hStdError = m_ErrorPipe.WriteEnd();

  // Only the child's own pipe ends are inherited: any other inheritable
  // handle of this process (another thread's child's pipes, a file a library
  // opened) stays here.
  HANDLE inherited[] = {m_InputPipe.ReadEnd(), m_OutputPipe.WriteEnd(), m_ErrorPipe.WriteEnd()};
  // The first call only reports the list's size; the second builds the list in that buffer.
  SIZE_T listSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listMemory(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
  if (listSize == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) throw Exception();
  // Destroyed before listMemory, so the list is deleted on every exit, a throw included.
  struct ListOwner {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListOwner() { ::DeleteProcThreadAttributeList(list); }
  } listOwner{list};
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited), nullptr,
                                   nullptr)) {
    throw Exception();
  }
  startup.lpAttributeList = list;

  // For example, {A=1, B=2} gives A=1\0B=2\0\0; if every entry is skipped, the child gets the
  // parent's environment.
  std::wstring environment;
  for (const std::wstring& entry : m_Options.Environment) {
    if (entry.empty() || entry.find(L'\0') != std::wstring::npos) continue;
    environment += entry;
    environment += L'\0';
  }
  if (!environment.empty()) environment += L'\0';

  // The parent's own ends must not leak into the child, or the child would
  // hold its own output pipe open and a read would never see the end.
  ::SetHandleInformation(m_OutputPipe.ReadEnd(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(m_ErrorPipe.ReadEnd(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(m_InputPipe.WriteEnd(), HANDLE_FLAG_INHERIT, 0);

  PROCESS_INFORMATION info = {};
  const DWORD flags =
      m_CreationFlags | EXTENDED_STARTUPINFO_PRESENT | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
  wchar_t* const block = environment.empty() ? nullptr : &environment[0];
  const wchar_t* const folder = m_Options.CurrentFolder.empty() ? nullptr : m_Options.CurrentFolder.c_str();
  // Inheritance must be on for the handle list to pass anything.
  const BOOL created =
      m_Options.Token ? ::CreateProcessAsUserW(m_Options.Token, nullptr, m_CommandLine, nullptr, nullptr, TRUE, flags,
                                               block, folder, &startup.StartupInfo, &info)
                      : ::CreateProcessW(nullptr, m_CommandLine, nullptr, nullptr, TRUE, flags, block, folder,
                                         &startup.StartupInfo, &info);
  if (!created) {
    // Saved before throwing, for StartError to report.
    m_StartError = ::GetLastError();
    throw Exception();
  }
  m_Process.Reset(info.hProcess);
  m_Thread.Reset(info.hThread);
  m_ProcessId = info.dwProcessId;

  // With these copies closed, the output and error pipes break once the child and its inheritors
  // end.
  m_OutputPipe.CloseWriteEnd();
  m_ErrorPipe.CloseWriteEnd();
  m_InputPipe.CloseReadEnd();
}

void ChildProcess::Close() {
  m_Thread.Reset();
  m_Process.Reset();
  m_ErrorPipe.Close();
  m_OutputPipe.Close();
  m_InputPipe.Close();
}

bool ChildProcess::WaitForExit(DWORD& exitCode) const {
  if (!m_Process) return false;
  // WAIT_FAILED gives false without touching exitCode.
  if (::WaitForSingleObject(m_Process.Get(), INFINITE) != WAIT_OBJECT_0) return false;
  return ::GetExitCodeProcess(m_Process.Get(), &exitCode) != FALSE;
}

}  // namespace Utils
