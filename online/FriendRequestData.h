// The small record every player publishes about itself as its presence card (in its instant-messaging profile)
// and sends as the wording of a friend request: avatar, credit, likes, cups, the stage and id of its room, when
// it was written and, in a request, who sent it. JSON with short keys, in this order.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct FriendRequestData {
  std::string representBase64;            // "r": the worn avatar, Base64 of its 40 bytes
  std::uint8_t credit = 0;                // "c": 0..100
  std::uint64_t likes = 0;                // "l"
  std::uint32_t golden = 0;               // "g": first places
  std::uint32_t silver = 0;               // "s"
  std::uint32_t brown = 0;                // "b"
  std::uint8_t gamingState = 0;           // "t": the stage of the player's room, 0 outside a room
  std::optional<std::string> roomID;      // "i": the player's room; null outside a room
  std::int64_t lastSyncTime = 0;          // "lt": service time (seconds) when the card was written
  std::optional<std::string> requesterZELTID; // "zi": the requester's store id; null in a presence card

  static constexpr auto Fields() {
    using T = FriendRequestData;
    // Peer data: texts are bounded (an avatar's Base64 is 56 bytes, ids are at most 128).
    return json::FieldList(json::F("r", &T::representBase64, 128), json::F("c", &T::credit),
                           json::F("l", &T::likes), json::F("g", &T::golden), json::F("s", &T::silver),
                           json::F("b", &T::brown), json::F("t", &T::gamingState), json::F("i", &T::roomID, 128),
                           json::F("lt", &T::lastSyncTime), json::F("zi", &T::requesterZELTID, 128));
  }

  std::string ToJson() const;
  // Blank text gives the default record; text that does not read as a card is logged and gives it too.
  static FriendRequestData ConvertFromJsonSafe(std::string_view json);
};

// The presence a friend's card shows.
enum class FriendPresence { Offline, Gaming, Waiting, Wandering };

// Online while the card is at most 30 s older than the service's time; then in a game when the card names a room
// (an empty id counts) at a stage other than 0, waiting in a room at stage 0, else wandering.
FriendPresence PresenceOf(const FriendRequestData& card, std::int64_t imServerTime);
// "离线中", "游戏中", "等待中", "闲逛中".
const char* PresenceText(FriendPresence presence);

} // namespace qb
