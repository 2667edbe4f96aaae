/*
 * Exercises Utils::Thread: a worker that is created suspended, runs its body only after Start,
 * logs its begin and end from the worker itself, and whose Join and destructor wait for it and
 * give back its handle. A vectored exception handler, added first, records each thread-name
 * announcement. That lets the test check the record AnnounceThreadName raises, and check that
 * threads built with no debugger attached raise none. ThreadDescription reads a thread's
 * description back when kernel32 exports GetThreadDescription. OpenHandleCount compares the
 * process's handle count before and after many threads.
 */
#include "base/thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "log_capture.h"
#include "open_handles.h"

namespace {

// Records the names announced through the debugger exception. Added in front
// of the announcement's own handler, so it sees the announcement first.
std::vector<std::string> g_AnnouncedNames;
// Runs in step with g_AnnouncedNames: entry i is the thread id carried by the i-th recorded
// announcement.
std::vector<DWORD> g_AnnouncedIds;
// Only records with at least three parameters, whose code and first word match the announcement,
// are kept; word 1 points at the ANSI name and word 2 holds the thread id.
// EXCEPTION_CONTINUE_SEARCH passes the record on unchanged, so recording does not alter how the
// announcement is handled.
LONG CALLBACK RecordThreadName(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == 0x406D1388 && record->NumberParameters >= 3 &&
      record->ExceptionInformation[0] == 0x1000) {
    g_AnnouncedNames.emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]));
    g_AnnouncedIds.push_back(static_cast<DWORD>(record->ExceptionInformation[2]));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(Thread, Thread_RunsBodyOnlyAfterStartAndLogsBeginAndEnd) {
  std::vector<std::wstring> captured;
  std::atomic<int> calls{0};
  int argument = 41;
  // Written on the worker and read here only after Join, so the join orders the two accesses.
  DWORD bodyThread = 0;
  {
    LogCapture log;
    Utils::Thread thread(&argument, L"ABDEF", [&](void* arg) -> std::uint32_t {
      bodyThread = ::GetCurrentThreadId();
      *static_cast<int*>(arg) += 1;
      ++calls;
      return 7;
    });
    ASSERT_TRUE(thread.IsCreated());
    const DWORD id = thread.Id();
    ::Sleep(50);
    EXPECT_EQ(calls.load(), 0) << "created suspended";
    EXPECT_TRUE(thread.Start());
    thread.Join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(argument, 42);
    EXPECT_EQ(bodyThread, id);
    EXPECT_EQ(thread.Id(), static_cast<DWORD>(-1)) << "id is all bits set after a join";
    EXPECT_FALSE(thread.IsCreated());
    thread.Join();  // a second join does nothing
    // Copied while the capture is still alive, because the closing brace ends the capture before
    // the lines are filtered.
    captured = log.Captured();
  }

  std::vector<std::wstring> lines;
  for (const auto& line : captured) {
    if (line.find(L"(Utils::Thread::CallBack)") != std::wstring::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(L": THREAD BEGIN\r\n"), std::wstring::npos);
  EXPECT_NE(lines[1].find(L": THREAD END\r\n"), std::wstring::npos);
  std::wstring tid = std::to_wstring(bodyThread);
  // The log tags the thread id zero-padded to at least five digits, so id 812 is searched as
  // <T00812> while 123456 stays as it is.
  if (tid.size() < 5) tid.insert(0, 5 - tid.size(), L'0');
  EXPECT_NE(lines[0].find(L"<T" + tid + L">"), std::wstring::npos) << "logged on the worker";
  EXPECT_NE(lines[1].find(L"<T" + tid + L">"), std::wstring::npos) << "logged on the worker";
}

TEST(Thread, Thread_DestructorWaitsForARunningBody) {
  std::atomic<bool> finished{false};
  {
    Utils::Thread thread(nullptr, L"ABDEF", [&](void*) -> std::uint32_t {
      ::Sleep(200);
      finished = true;
      return 0;
    });
    ASSERT_TRUE(thread.Start());
  }
  EXPECT_TRUE(finished.load());
}

TEST(Thread, Thread_NeverStartedEndsWithoutRunningItsBody) {
  std::atomic<int> calls{0};
  const DWORD start = ::GetTickCount();
  {
    Utils::Thread thread(nullptr, L"ABDEF", [&](void*) -> std::uint32_t {
      ++calls;
      return 0;
    });
    ASSERT_TRUE(thread.IsCreated());
  }  // must neither hang on the suspended thread nor run the body
  EXPECT_EQ(calls.load(), 0);
  // Catches a destructor that waits forever on the suspended thread; the unsigned difference stays
  // right even if GetTickCount wraps once.
  EXPECT_LT(::GetTickCount() - start, 5000u);
}

// The description a thread carries, read back through its id; empty where
// the system keeps none.
std::wstring ThreadDescription(DWORD threadId) {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so a kernel32 without the export yields a null pointer and an empty
  // result instead of a load failure.
  const auto getDescription = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
  std::wstring description;
  PWSTR text = nullptr;
  // The text is freed with LocalFree once it is copied, and the handle is closed on every path
  // where OpenThread succeeded.
  if (getDescription && thread && SUCCEEDED(getDescription(thread, &text)) && text) {
    description = text;
    ::LocalFree(text);
  }
  if (thread) ::CloseHandle(thread);
  return description;
}

TEST(Thread, Thread_NamesItselfForDebuggers) {
  // A given name passes through as is; an empty one becomes t followed by the decimal id, here
  // t4242.
  EXPECT_EQ(Utils::ThreadDebugName(L"UnInstaller", 12), "UnInstaller");
  EXPECT_EQ(Utils::ThreadDebugName(L"", 4242), "t4242");

  g_AnnouncedNames.clear();
  g_AnnouncedIds.clear();
  // A nonzero first argument puts RecordThreadName at the head of the handler list, so it sees the
  // announcement before the handler that swallows it.
  PVOID handler = ::AddVectoredExceptionHandler(1, &RecordThreadName);
  ASSERT_NE(handler, nullptr);
  // The announcement itself: the four-word record, swallowed afterwards.
  Utils::AnnounceThreadName(77, "ABDEF");
  ASSERT_EQ(g_AnnouncedNames.size(), 1u);
  EXPECT_EQ(g_AnnouncedNames[0], "ABDEF");
  EXPECT_EQ(g_AnnouncedIds[0], 77u);

  // Threads carry their names as descriptions; with no debugger present
  // nothing is raised.
  {
    Utils::Thread named(nullptr, L"ABDEF", [](void*) -> std::uint32_t { return 0; });
    Utils::Thread unnamed(nullptr, L"", [](void*) -> std::uint32_t { return 0; });
    // Guards the premise of the count check: under a debugger the two constructors would announce
    // and the count would grow past one.
    ASSERT_FALSE(::IsDebuggerPresent());
    EXPECT_EQ(g_AnnouncedNames.size(), 1u);
    if (::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")) {
      EXPECT_EQ(ThreadDescription(named.Id()), L"ABDEF");
      EXPECT_EQ(ThreadDescription(unnamed.Id()), L"t" + std::to_wstring(unnamed.Id()));
    }
    // Started so that each destructor waits on a quickly ending body rather than on a suspended
    // thread.
    named.Start();
    unnamed.Start();
  }
  ::RemoveVectoredExceptionHandler(handler);
}

TEST(Thread, Thread_LeavesNoHandleOpen) {
  // Two warm-up threads let one-time allocations happen before the baseline, so they do not read
  // as a leak.
  for (int warmup = 0; warmup < 2; ++warmup) {
    Utils::Thread thread(nullptr, L"ABDEF", [](void*) -> std::uint32_t { return 0; });
    thread.Start();
  }
  const int before = testing_support::OpenHandleCount();
  ASSERT_GT(before, 0);
  // Each pass covers the three ways a thread ends: destroyed after Start, joined and then
  // destroyed, and destroyed never started. Over 20 passes, one leaked handle per path would show
  // as a difference of 60.
  for (int i = 0; i < 20; ++i) {
    Utils::Thread started(nullptr, L"ABDEF", [](void*) -> std::uint32_t { return 0; });
    started.Start();
    Utils::Thread joined(nullptr, L"", [](void*) -> std::uint32_t { return 0; });
    joined.Start();
    joined.Join();
    Utils::Thread neverStarted(nullptr, L"ABDEF", [](void*) -> std::uint32_t { return 0; });
  }
  EXPECT_EQ(testing_support::OpenHandleCount(), before);
}

}  // namespace
