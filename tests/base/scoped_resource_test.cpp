// The one owner: a value is closed exactly once, by whoever holds it last,
// and closing never changes the thread's last error.
#include "base/scoped_resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int> g_Closed;

// Closes by recording, and leaves a last error behind as a failing close
// (CloseHandle on a stale handle, say) would.
struct RecordingTraits {
  using Type = int;
  static Type Empty() noexcept { return 0; }
  static bool IsValid(Type value) noexcept { return value != 0; }
  static void Close(Type value) noexcept {
    g_Closed.push_back(value);
    ::SetLastError(ERROR_INVALID_HANDLE);
  }
};
using Owner = Utils::ScopedResource<RecordingTraits>;

TEST(ScopedResource, EachValueIsClosedOnceByItsLastOwner) {
  g_Closed.clear();
  {
    Owner first(1);
    Owner second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    Owner third(3);
    third = std::move(second);  // 3 goes, 1 moves on
    EXPECT_EQ(g_Closed, std::vector<int>({3}));
    Owner handedOver(4);
    EXPECT_EQ(handedOver.Release(), 4);
    third.Reset(5);
    EXPECT_EQ(g_Closed, std::vector<int>({3, 1}));
  }
  EXPECT_EQ(g_Closed, std::vector<int>({3, 1, 5})) << "4 was handed over, never closed";
}

// A failed call, then an owner going out of scope, then GetLastError: the
// answer is still the failed call's.
TEST(ScopedResource, ClosingKeepsTheThreadsLastError) {
  const auto afterFailure = [](auto step) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    step();
    return ::GetLastError();
  };
  EXPECT_EQ(afterFailure([] { Owner(7).Reset(); }), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "Reset";
  EXPECT_EQ(afterFailure([] { Owner gone(8); }), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "destructor";
  EXPECT_EQ(afterFailure([] {
              Owner target(9);
              target = Owner(10);
            }),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
      << "move assignment";
}

}  // namespace
