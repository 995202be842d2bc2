// The client-to-server records of the room protocol, keys in the order the server expects.
#pragma once

#include "platform/json/JsonFields.h"
#include "room/IC2SMsg.h"

#include <cstdint>
#include <string>

namespace qb {

// C2S_Approval (1): introduces the player on every new connection.
struct C2SApprovalCheck : C2SRecord<C2SApprovalCheck> {
  std::string PlayerId; // the cloud user's uuid
  std::string AToken;   // the room-server token
  std::int32_t Password = 0;
  std::uint64_t CustomPlayerStatus = 0;
  std::string CustomProfile; // UserProperties JSON text
  std::string ZeltId;        // store user id, or empty
  std::int32_t version = 0;
  std::string Nm;
  std::string RoomId; // the current room, or empty

  static constexpr auto Fields() {
    using T = C2SApprovalCheck;
    return json::FieldList(json::F("PlayerId", &T::PlayerId), json::F("AToken", &T::AToken),
                           json::F("Password", &T::Password), json::F("CustomPlayerStatus", &T::CustomPlayerStatus),
                           json::F("CustomProfile", &T::CustomProfile), json::F("ZeltId", &T::ZeltId),
                           json::F("version", &T::version), json::F("Nm", &T::Nm), json::F("RoomId", &T::RoomId));
  }
};

struct C2SLeaveRoom : C2SEmpty {};   // C2S_LeaveRoom (41)
struct C2SDismissRoom : C2SEmpty {}; // C2S_DismissRoom (46)

// C2S_RemovePlayer (44): the owner removes a player.
struct C2SRemovePlayer : C2SRecord<C2SRemovePlayer> {
  std::string PlayerId;
  static constexpr auto Fields() { return json::FieldList(json::F("PlayerId", &C2SRemovePlayer::PlayerId)); }
};

// C2S_InitRoomSetting (50): the owner's settings for a fresh room.
struct C2SInitRoomSetting : C2SRecord<C2SInitRoomSetting> {
  bool IsPrivate = false;
  std::int32_t Password = 0;
  std::int32_t MaxPlayers = 0;
  std::string CustomProperties; // DrawGameRoomCustomProperties JSON text

  static constexpr auto Fields() {
    using T = C2SInitRoomSetting;
    return json::FieldList(json::F("IsPrivate", &T::IsPrivate), json::F("Password", &T::Password),
                           json::F("MaxPlayers", &T::MaxPlayers), json::F("CustomProperties", &T::CustomProperties));
  }
};

// C2S_ChangeRoomProperty (51): settings change and owner hand-over.
struct C2SChangeRoomProperty : C2SRecord<C2SChangeRoomProperty> {
  std::string Owner;
  std::string CustomProperties;
  static constexpr auto Fields() {
    using T = C2SChangeRoomProperty;
    return json::FieldList(json::F("Owner", &T::Owner), json::F("CustomProperties", &T::CustomProperties));
  }
};

// C2S_ChangeCustomPlayerStatus (56): the player's status flags.
struct C2SChangeCustomPlayerStatus : C2SRecord<C2SChangeCustomPlayerStatus> {
  std::uint64_t CustomPlayerStatus = 0;
  static constexpr auto Fields() {
    return json::FieldList(json::F("CustomPlayerStatus", &C2SChangeCustomPlayerStatus::CustomPlayerStatus));
  }
};

// C2S_ChangePlayerProfile (58).
struct C2SChangePlayerProfile : C2SRecord<C2SChangePlayerProfile> {
  std::string CustomProfile;
  static constexpr auto Fields() {
    return json::FieldList(json::F("CustomProfile", &C2SChangePlayerProfile::CustomProfile));
  }
};

// C2S_Chat (60).
struct C2SChat : C2SRecord<C2SChat> {
  std::string ChatMsg;
  static constexpr auto Fields() { return json::FieldList(json::F("ChatMsg", &C2SChat::ChatMsg)); }
};

// C2S_SyncOwnerTimer (62): the owner's idle timer, seconds.
struct C2SSyncOwnerTimer : C2SRecord<C2SSyncOwnerTimer> {
  float OwnerTimer = 0;
  static constexpr auto Fields() { return json::FieldList(json::F("OwnerTimer", &C2SSyncOwnerTimer::OwnerTimer)); }
};

// C2S_Ready (100).
struct C2SPlayerReady : C2SRecord<C2SPlayerReady> {
  bool IsReady = false;
  static constexpr auto Fields() { return json::FieldList(json::F("IsReady", &C2SPlayerReady::IsReady)); }
};

} // namespace qb
