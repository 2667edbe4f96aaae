#include "base/thread.h"

#include <process.h>

#include "base/debug_log.h"
#include "base/text_convert.h"

namespace Utils {
namespace {

constexpr DWORD kSetThreadNameException = 0x406D1388;

// Runs after any debugger and after every handler that was added in front of
// it, so a debugger still sees the announcement first.
LONG CALLBACK SwallowThreadNameException(EXCEPTION_POINTERS* info) {
  if (info && info->ExceptionRecord && info->ExceptionRecord->ExceptionCode == kSetThreadNameException) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

#pragma pack(push, 8)
struct ThreadNameInfo {
  DWORD Type;        // 0x1000
  LPCSTR Name;
  DWORD ThreadId;
  DWORD Flags;       // 0
};
#pragma pack(pop)

}  // namespace

std::string ThreadDebugName(const std::wstring& name, DWORD threadId) {
  if (name.empty()) return "t" + std::to_string(threadId);
  return WideToMultiByte(name, CP_ACP);
}

void AnnounceThreadName(DWORD threadId, const std::string& name) {
  const ThreadNameInfo info = {0x1000, name.c_str(), threadId, 0};
  PVOID handler = ::AddVectoredExceptionHandler(0, &SwallowThreadNameException);
  if (!handler) return;  // without a handler the exception would end the process
  ::RaiseException(kSetThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
  ::RemoveVectoredExceptionHandler(handler);
}

void NameThread(HANDLE thread, DWORD threadId, const std::wstring& name) {
  // Windows 10 keeps a description with the thread, which debuggers and crash
  // dumps read even when attached later; older systems lack the function.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto setDescription = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  const std::string debugName = ThreadDebugName(name, threadId);
  if (setDescription) setDescription(thread, MultiByteToWide(debugName, CP_ACP).c_str());
  // Only a debugger reads the announcement; without one, raising it would be
  // a whole exception dispatch for nothing (and some emulators never return
  // from it).
  if (::IsDebuggerPresent()) AnnounceThreadName(threadId, debugName);
}

Thread::Thread(void* argument, const std::wstring& name, Body body)
    : m_Body(std::move(body)), m_Argument(argument), m_Name(name) {
  unsigned id = 0;
  m_Handle.Reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &Thread::CallBack, this, CREATE_SUSPENDED, &id)));
  if (!m_Handle) return;
  m_ThreadId = id;
  NameThread(m_Handle.Get(), m_ThreadId, m_Name);
}

Thread::~Thread() { Join(); }

bool Thread::Start() {
  if (!m_Handle) return false;
  if (::ResumeThread(m_Handle.Get()) == static_cast<DWORD>(-1)) return false;
  m_Started = true;
  return true;
}

void Thread::Join() {
  if (!m_Handle) return;
  if (!m_Started) {
    // Waiting for a suspended thread would never end; let it run to its end
    // without the body instead.
    m_SkipBody = true;
    m_Started = ::ResumeThread(m_Handle.Get()) != static_cast<DWORD>(-1);
  }
  // From the worker itself a wait would never end: only let go of the handle.
  if (m_Started && ::GetCurrentThreadId() != m_ThreadId) ::WaitForSingleObject(m_Handle.Get(), INFINITE);
  m_Handle.Reset();
  m_ThreadId = static_cast<DWORD>(-1);
  m_Started = false;
}

unsigned __stdcall Thread::CallBack(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  if (thread->m_SkipBody) return 0;
  LOG_LINE(L"Utils::Thread::CallBack", L"THREAD BEGIN\r\n");
  // The body's owner catches what it can report; anything else still must
  // not end the process through std::terminate.
  try {
    if (thread->m_Body) thread->m_Body(thread->m_Argument);
  } catch (...) {
    LOG_LINE(L"Utils::Thread::CallBack", L"THREAD BODY THREW\r\n");
  }
  // The owner may be gone once the body has returned; touch nothing of it.
  LOG_LINE(L"Utils::Thread::CallBack", L"THREAD END\r\n");
  return 0;
}

}  // namespace Utils
