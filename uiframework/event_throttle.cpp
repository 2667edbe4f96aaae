/*
 * Rate-limits events per (id, event) pair. The first offer of a pair passes at once. Later offers
 * within the interval only mark the pair pending, and the caller drains pending pairs with Due,
 * scheduling its next check from NextDueIn. TakePending flushes one id regardless of the interval.
 * Entries are never removed, and lookups are linear.
 */
#include "uiframework/event_throttle.h"

#include <algorithm>

namespace SkinUI {

CEventThrottle::Entry& CEventThrottle::Find(int id, std::uint32_t event, std::uint32_t now, bool& created) {
  for (Entry& entry : m_Entries) {
    if (entry.Id == id && entry.Event == event) {
      created = false;
      return entry;
    }
  }
  created = true;
  // A new entry counts as raised now, so the next offer of the pair within the interval is held
  // back.
  m_Entries.push_back(Entry{id, event, now, false});
  return m_Entries.back();
}

bool CEventThrottle::Offer(int id, std::uint32_t event, std::uint32_t now) {
  bool created = false;
  Entry& entry = Find(id, event, now, created);
  // Tick counts wrap; their difference does not.
  if (created || (!entry.Pending && now - entry.LastRaised >= m_Interval)) {
    entry.LastRaised = now;
    return true;
  }
  entry.Pending = true;
  return false;
}

std::vector<std::pair<int, std::uint32_t>> CEventThrottle::Due(std::uint32_t now) {
  std::vector<std::pair<int, std::uint32_t>> due;
  for (Entry& entry : m_Entries) {
    if (entry.Pending && now - entry.LastRaised >= m_Interval) {
      entry.Pending = false;
      // Due counts as a raise, so an offer soon after is held back again.
      entry.LastRaised = now;
      due.emplace_back(entry.Id, entry.Event);
    }
  }
  return due;
}

std::vector<std::uint32_t> CEventThrottle::TakePending(int id, std::uint32_t now) {
  std::vector<std::uint32_t> events;
  for (Entry& entry : m_Entries) {
    if (entry.Id == id && entry.Pending) {
      entry.Pending = false;
      // Flushed events count as raised now, just as in Due.
      entry.LastRaised = now;
      events.push_back(entry.Event);
    }
  }
  return events;
}

bool CEventThrottle::HasPending() const {
  return std::any_of(m_Entries.begin(), m_Entries.end(), [](const Entry& entry) { return entry.Pending; });
}

std::uint32_t CEventThrottle::NextDueIn(std::uint32_t now) const {
  // With nothing pending the result is the full interval. An entry that has waited 30 of 100 gives
  // 70, and one that has waited 120 gives 0.
  std::uint32_t next = m_Interval;
  for (const Entry& entry : m_Entries) {
    if (!entry.Pending) continue;
    const std::uint32_t waited = now - entry.LastRaised;
    next = std::min(next, waited >= m_Interval ? 0u : m_Interval - waited);
  }
  return next;
}

}  // namespace SkinUI
