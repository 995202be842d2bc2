// Seats handed out by the room functions ahead of a connection: one per player (a new one replaces the old), each
// for a room and until a deadline. Bounded: past kMaxReservations the one closest to its end goes. Not locked:
// the room server's thread owns it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace qb::devserver {

class SeatReservations {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxReservations = 4096;

  explicit SeatReservations(Clock::duration lifetime = std::chrono::seconds(30)) : lifetime_(lifetime) {}

  void Reserve(const std::string& playerId, const std::string& roomId, Clock::time_point now);
  // The room reserved for the player, taking the reservation; none when there is none or it has run out.
  std::optional<std::string> Take(const std::string& playerId, Clock::time_point now);
  // Live reservations for the room, not counting `exceptPlayer`'s.
  int HeldFor(const std::string& roomId, Clock::time_point now, const std::string& exceptPlayer = {}) const;
  std::size_t Size() const { return byPlayer_.size(); }

private:
  struct Seat {
    std::string roomId;
    Clock::time_point until;
  };
  void Purge(Clock::time_point now);

  Clock::duration lifetime_;
  std::map<std::string, Seat> byPlayer_;
};

} // namespace qb::devserver
