// The room and its players as room-server messages carry them; players are keyed by store user id, in seat order.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>

namespace qb {

enum class NetState : std::int32_t { Offline = 0, Online = 1 };

struct PlayerSimpleInfo {
  std::string PlayerId;
  std::string Name;
  std::uint64_t CustomPlayerStatus = 0;
  std::string CustomProfile; // UserProperties JSON text
  std::int32_t NetState = 0;
  std::int32_t Credit = 0;
  std::int32_t Sex = 0;
  json::OrderedMap<std::int32_t> Equip;

  static constexpr auto Fields() {
    using T = PlayerSimpleInfo;
    return json::FieldList(json::F("PlayerId", &T::PlayerId), json::F("Name", &T::Name),
                           json::F("CustomPlayerStatus", &T::CustomPlayerStatus),
                           json::F("CustomProfile", &T::CustomProfile), json::F("NetState", &T::NetState),
                           json::F("Credit", &T::Credit), json::F("Sex", &T::Sex), json::F("Equip", &T::Equip, 64));
  }
};

struct RoomSimpleInfo {
  // More players than any room holds is refused as malformed.
  static constexpr std::size_t MaxPlayersInMessage = 64;

  std::string RoomId;
  std::string Name;
  std::string Type;
  std::int32_t MaxPlayers = 0;
  std::string Owner; // store user id
  bool IsPrivate = false;
  std::string CustomProperties; // room settings JSON text, may be empty
  json::OrderedMap<PlayerSimpleInfo> Players;

  static constexpr auto Fields() {
    using T = RoomSimpleInfo;
    return json::FieldList(json::F("RoomId", &T::RoomId), json::F("Name", &T::Name), json::F("Type", &T::Type),
                           json::F("MaxPlayers", &T::MaxPlayers), json::F("Owner", &T::Owner),
                           json::F("IsPrivate", &T::IsPrivate), json::F("CustomProperties", &T::CustomProperties),
                           json::F("Players", &T::Players, MaxPlayersInMessage));
  }
};

} // namespace qb
