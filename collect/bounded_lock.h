#pragma once

// Taking a lock for a short while at most, for code that must not wait on
// other threads (the crash filter): the thread that holds the lock may be
// the one that faulted, or one that is waiting for the network.

#include <chrono>
#include <mutex>
#include <thread>

namespace beacon_analytics {

// How long crash-time work waits for a lock before it gives up.
inline constexpr std::chrono::milliseconds kCrashLockWait{200};

// Tries `lock` (not yet owned) until it is taken or `wait` has passed.
template <typename Mutex>
bool TryLockFor(std::unique_lock<Mutex>& lock, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (lock.try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace beacon_analytics
