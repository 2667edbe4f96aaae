#pragma once
// Keeps a screen reader from being flooded by a value that changes many times
// a second (a progress bar redrawn with every report): per control and event,
// at most one event per interval. An event held back is not lost; the last
// one of a burst is raised once its interval has passed. Plain data and a
// tick count given by the caller; UI thread only.
#include <cstdint>
#include <utility>
#include <vector>

namespace SkinUI {

class CEventThrottle {
 public:
  explicit CEventThrottle(std::uint32_t intervalMs) : m_Interval(intervalMs) {}

  // True: raise the event now. False: it is held back for Due().
  bool Offer(int id, std::uint32_t event, std::uint32_t now);
  // The held-back events whose interval has passed, counted as raised now.
  std::vector<std::pair<int, std::uint32_t>> Due(std::uint32_t now);
  // The held-back events of one id, counted as raised now: the last value
  // of a control that is about to be hidden is announced before it goes.
  std::vector<std::uint32_t> TakePending(int id, std::uint32_t now);
  bool HasPending() const;
  // Milliseconds until the first held-back event is due (0: now).
  std::uint32_t NextDueIn(std::uint32_t now) const;

 private:
  struct Entry {
    int Id;
    std::uint32_t Event;
    std::uint32_t LastRaised;
    bool Pending;
  };
  Entry& Find(int id, std::uint32_t event, std::uint32_t now, bool& created);

  std::uint32_t m_Interval;
  std::vector<Entry> m_Entries;
};

}  // namespace SkinUI
