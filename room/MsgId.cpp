// Names of the room-server message ids, for the log.
#include "room/MsgId.h"

namespace qb {

// Turns a raw message id into text by a switch over the known enumerators, and falls through to
// the decimal number for the rest.
std::string MsgIdName(std::uint32_t id) {
  // The enum has a fixed 32-bit underlying type, so casting an unknown id is well defined; it
  // simply matches no case.
  switch (static_cast<MsgId>(id)) {
// Builds the case and its text from one spelling, so they cannot drift apart: C2S_HB gives the
// string "C2S_HB".
#define QB_MSG_NAME(name) \
  case MsgId::name: return #name;
    QB_MSG_NAME(C2S_Approval)
    QB_MSG_NAME(C2S_HB)
    QB_MSG_NAME(S2C_HB)
    QB_MSG_NAME(S2C_CommonNotice)
    QB_MSG_NAME(S2C_JoinRoom)
    QB_MSG_NAME(S2C_OtherPlayerJoinRoom)
    QB_MSG_NAME(C2S_LeaveRoom)
    QB_MSG_NAME(S2C_OnLeaveRoom)
    QB_MSG_NAME(S2C_OtherPlayerLeaveRoom)
    QB_MSG_NAME(C2S_RemovePlayer)
    QB_MSG_NAME(S2C_RemovePlayer)
    QB_MSG_NAME(C2S_DismissRoom)
    QB_MSG_NAME(S2C_OnDismissRoom)
    QB_MSG_NAME(C2S_InitRoomSetting)
    QB_MSG_NAME(C2S_ChangeRoomProperty)
    QB_MSG_NAME(S2C_OnChangeRoom)
    QB_MSG_NAME(S2C_OnChangePlayerNetState)
    QB_MSG_NAME(C2S_ChangeCustomPlayerStatus)
    QB_MSG_NAME(S2C_OnChangeCustomPlayerStatus)
    QB_MSG_NAME(C2S_ChangePlayerProfile)
    QB_MSG_NAME(S2C_OnChangePlayerProfile)
    QB_MSG_NAME(C2S_Chat)
    QB_MSG_NAME(S2C_OtherPlayerChat)
    QB_MSG_NAME(C2S_SyncOwnerTimer)
    QB_MSG_NAME(S2C_OtherPlayerSyncTimer)
    QB_MSG_NAME(C2S_GameMsg)
    QB_MSG_NAME(S2C_GameMsg)
    QB_MSG_NAME(C2S_Ready)
    QB_MSG_NAME(S2C_SyncReady)
    QB_MSG_NAME(S2C_ChatForbidden)
#undef QB_MSG_NAME
  }
  // Reached by ids without a case: 2 gives "2".
  return std::to_string(id);
}

} // namespace qb
