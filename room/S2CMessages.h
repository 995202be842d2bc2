// The server-to-client records of the room protocol. Unknown keys are ignored; missing ones stay zero or empty.
#pragma once

#include "platform/json/JsonFields.h"
#include "room/RoomSimpleInfo.h"

#include <cstdint>
#include <string>

namespace qb {

// Plain records for decoded server messages, one struct per message, with the message's number in
// the remark beside it. Each struct pairs JSON keys with its own members in Fields(), so a new
// member must be listed there too. The messages about joining, leaving, removal, dismissal and
// room changes embed a complete RoomSimpleInfo, the type RoomV3::ChangeRoomInfo takes; the others
// carry just the value concerned and, where there is one, the player's id.
struct S2CCommonNotice { // S2C_CommonNotice (5)
  std::string Message;
  static constexpr auto Fields() { return json::FieldList(json::F("Message", &S2CCommonNotice::Message)); }
};

struct S2COnJoin { // S2C_JoinRoom (39)
  std::string JoinPlayerId;
  // The room arrives whole, with its player map, for which RoomSimpleInfo::Fields sets a limit of
  // 64 entries.
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() {
    return json::FieldList(json::F("JoinPlayerId", &S2COnJoin::JoinPlayerId), json::F("RoomInfo", &S2COnJoin::RoomInfo));
  }
};

// Has the same keys as S2COnJoin but is a type of its own, so a handler's signature tells the two
// messages apart.
struct S2COnPlayerJoin { // S2C_OtherPlayerJoinRoom (40)
  std::string JoinPlayerId;
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() {
    return json::FieldList(json::F("JoinPlayerId", &S2COnPlayerJoin::JoinPlayerId),
                           json::F("RoomInfo", &S2COnPlayerJoin::RoomInfo));
  }
};

struct S2COnLeaveRoom { // S2C_OnLeaveRoom (42)
  // The id stands beside the room object, so a handler need not compare player lists to learn who
  // left.
  std::string LeavePlayerId;
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() {
    return json::FieldList(json::F("LeavePlayerId", &S2COnLeaveRoom::LeavePlayerId),
                           json::F("RoomInfo", &S2COnLeaveRoom::RoomInfo));
  }
};

struct S2COnOtherPlayerLeaveRoom { // S2C_OtherPlayerLeaveRoom (43)
  std::string LeavePlayerId;
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() {
    return json::FieldList(json::F("LeavePlayerId", &S2COnOtherPlayerLeaveRoom::LeavePlayerId),
                           json::F("RoomInfo", &S2COnOtherPlayerLeaveRoom::RoomInfo));
  }
};

struct S2COnRemovePlayer { // S2C_RemovePlayer (45)
  std::string RemovePlayerId;
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() {
    return json::FieldList(json::F("RemovePlayerId", &S2COnRemovePlayer::RemovePlayerId),
                           json::F("RoomInfo", &S2COnRemovePlayer::RoomInfo));
  }
};

// Carries no player id, since the message concerns the room as a whole.
struct S2COnDismissRoom { // S2C_OnDismissRoom (47)
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() { return json::FieldList(json::F("RoomInfo", &S2COnDismissRoom::RoomInfo)); }
};

struct S2COnRoomChanged { // S2C_OnChangeRoom (52)
  RoomSimpleInfo RoomInfo;
  static constexpr auto Fields() { return json::FieldList(json::F("RoomInfo", &S2COnRoomChanged::RoomInfo)); }
};

struct S2CPlayerNetStateChanged { // S2C_OnChangePlayerNetState (55)
  std::string PlayerId;
  // An integer and not the NetState enum, whose name this member hides inside the struct. The
  // default 0 equals NetState::Offline, so a message without the key reads as offline.
  std::int32_t NetState = 0;
  static constexpr auto Fields() {
    return json::FieldList(json::F("PlayerId", &S2CPlayerNetStateChanged::PlayerId),
                           json::F("NetState", &S2CPlayerNetStateChanged::NetState));
  }
};

struct S2COnChangeCustomPlayerStatus { // S2C_OnChangeCustomPlayerStatus (57)
  std::string ChangePlayerId;
  // Has the same 64-bit width as RoomPlayerRecord::customPlayerStatus; a narrower type would lose
  // the upper flags.
  std::uint64_t CustomPlayerStatus = 0;
  static constexpr auto Fields() {
    return json::FieldList(json::F("ChangePlayerId", &S2COnChangeCustomPlayerStatus::ChangePlayerId),
                           json::F("CustomPlayerStatus", &S2COnChangeCustomPlayerStatus::CustomPlayerStatus));
  }
};

struct S2COnChangePlayerProfile { // S2C_OnChangePlayerProfile (59)
  std::string ChangePlayerId;
  // JSON text inside a JSON string: decoding the message leaves it as text, and its fields need a
  // second parse, as RoomDataPersistentCache::Update does with a player's customProfile.
  std::string CustomProfile;
  static constexpr auto Fields() {
    return json::FieldList(json::F("ChangePlayerId", &S2COnChangePlayerProfile::ChangePlayerId),
                           json::F("CustomProfile", &S2COnChangePlayerProfile::CustomProfile));
  }
};

struct S2COtherPlayerChat { // S2C_OtherPlayerChat (61)
  std::string ChatMsg;
  std::string SendPlayerId;
  static constexpr auto Fields() {
    return json::FieldList(json::F("ChatMsg", &S2COtherPlayerChat::ChatMsg),
                           json::F("SendPlayerId", &S2COtherPlayerChat::SendPlayerId));
  }
};

struct S2COtherPlayerSyncTimer { // S2C_OtherPlayerSyncTimer (63)
  float OwnerTimer = 0;
  std::string SendPlayerId;
  static constexpr auto Fields() {
    return json::FieldList(json::F("OwnerTimer", &S2COtherPlayerSyncTimer::OwnerTimer),
                           json::F("SendPlayerId", &S2COtherPlayerSyncTimer::SendPlayerId));
  }
};

struct S2CPlayerReady { // S2C_SyncReady (101)
  std::string PlayerId;
  // A message without this key reads as not ready.
  bool IsReady = false;
  static constexpr auto Fields() {
    return json::FieldList(json::F("PlayerId", &S2CPlayerReady::PlayerId), json::F("IsReady", &S2CPlayerReady::IsReady));
  }
};

struct S2CChatForbidden { // S2C_ChatForbidden (105): the end of the chat ban, seconds since 1970-01-01 UTC
  // A point in time and not a length: with Duration 1000 and the clock at 940, 60 seconds remain.
  // A missing key leaves 0, which lies in the past.
  std::int64_t Duration = 0;
  static constexpr auto Fields() { return json::FieldList(json::F("Duration", &S2CChatForbidden::Duration)); }
};

} // namespace qb
