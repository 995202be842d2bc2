// The room-server message ids: C2S_ messages go from the client to the server, S2C_ from the server to the client.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

enum class MsgId : std::uint32_t {
  C2S_Approval = 1,
  C2S_HB = 3,
  S2C_HB = 4,
  S2C_CommonNotice = 5,
  S2C_JoinRoom = 39,
  S2C_OtherPlayerJoinRoom = 40,
  C2S_LeaveRoom = 41,
  S2C_OnLeaveRoom = 42,
  S2C_OtherPlayerLeaveRoom = 43,
  C2S_RemovePlayer = 44,
  S2C_RemovePlayer = 45,
  C2S_DismissRoom = 46,
  S2C_OnDismissRoom = 47,
  C2S_InitRoomSetting = 50,
  C2S_ChangeRoomProperty = 51,
  S2C_OnChangeRoom = 52,
  S2C_OnChangePlayerNetState = 55,
  C2S_ChangeCustomPlayerStatus = 56,
  S2C_OnChangeCustomPlayerStatus = 57,
  C2S_ChangePlayerProfile = 58,
  S2C_OnChangePlayerProfile = 59,
  C2S_Chat = 60,
  S2C_OtherPlayerChat = 61,
  C2S_SyncOwnerTimer = 62,
  S2C_OtherPlayerSyncTimer = 63,
  C2S_GameMsg = 94,
  S2C_GameMsg = 95,
  C2S_Ready = 100,
  S2C_SyncReady = 101,
  S2C_ChatForbidden = 105,
};

// The id's name ("S2C_JoinRoom"), or its decimal value for an id without one.
std::string MsgIdName(std::uint32_t id);
inline std::string MsgIdName(MsgId id) { return MsgIdName(static_cast<std::uint32_t>(id)); }

} // namespace qb
