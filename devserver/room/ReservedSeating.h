// The room server's directory for the room functions, and its seating rule: a connection that holds no seat is
// seated only by a live reservation that a room function made for that player, and refused without one. Rooms made
// for a reservation get a fresh nine-digit number. Thread-safe: the functions run on the HTTP threads, the seating
// hook on the room server's thread.
#pragma once

#include "devserver/room/RoomDirectory.h"
#include "devserver/room/RoomServer.h"
#include "devserver/room/SeatReservations.h"

#include <mutex>
#include <random>
#include <string>

namespace qb::devserver {

class ReservedSeating : public RoomDirectory {
public:
  static constexpr const char* kNoReservation = "请从房间列表加入房间";

  // `host` is the address clients reach the room server at.
  ReservedSeating(RoomServer& server, std::string host,
                  SeatReservations::Clock::duration lifetime = std::chrono::seconds(30));
  // Installs the seating rule on the server.
  void Install();

  std::vector<ListedRoom> Rooms() const override;
  ReserveResult Reserve(const std::string& playerId, const std::string& roomId) override;
  std::string ReserveNewRoom(const std::string& playerId) override;
  std::string Host() const override { return host_; }
  std::uint16_t Port() const override { return server_.Port(); }

  SeatDecision Seat(const SeatRequest& request);

private:
  RoomServer& server_;
  std::string host_;
  mutable std::mutex mutex_;
  SeatReservations seats_;
  std::mt19937_64 random_{std::random_device{}()};
};

} // namespace qb::devserver
