// The reservation table.
#include "devserver/room/SeatReservations.h"

#include <algorithm>

namespace qb::devserver {

// Keeps one seat per player in byPlayer_, judged against the time the caller passes in. Reserving
// first sweeps out expired seats, while counting merely skips them, so Size may include dead
// entries between reservations.
void SeatReservations::Purge(Clock::time_point now) {
  std::erase_if(byPlayer_, [now](const auto& entry) { return entry.second.until <= now; });
}

void SeatReservations::Reserve(const std::string& playerId, const std::string& roomId, Clock::time_point now) {
  Purge(now);
  // A player already in the table is overwritten in place, so a renewal evicts nobody even when
  // the table is full.
  if (!byPlayer_.contains(playerId) && byPlayer_.size() >= kMaxReservations) {
    const auto soonest = std::min_element(byPlayer_.begin(), byPlayer_.end(),
                                          [](const auto& a, const auto& b) { return a.second.until < b.second.until; });
    byPlayer_.erase(soonest);
  }
  byPlayer_[playerId] = Seat{roomId, now + lifetime_};
}

std::optional<std::string> SeatReservations::Take(const std::string& playerId, Clock::time_point now) {
  const auto it = byPlayer_.find(playerId);
  if (it == byPlayer_.end()) return std::nullopt;
  std::optional<std::string> room;
  // A deadline equal to now has expired, as in Purge. The entry goes either way, so a second Take
  // finds nothing.
  if (it->second.until > now) room = std::move(it->second.roomId);
  byPlayer_.erase(it);
  return room;
}

int SeatReservations::HeldFor(const std::string& roomId, Clock::time_point now, const std::string& exceptPlayer) const {
  int n = 0;
  for (const auto& [player, seat] : byPlayer_)
    if (seat.roomId == roomId && seat.until > now && player != exceptPlayer) ++n;
  return n;
}

} // namespace qb::devserver
