// The room-server protocol table, shared by the game's client and the local room server: every message id with its
// name, written once. C2S_ messages go from the client to the server, S2C_ from the server to the client.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// X(name, id) for every message of the protocol.
#define QB_ROOM_MESSAGES(X)             \
  X(C2S_Approval, 1)                    \
  X(C2S_HB, 3)                          \
  X(S2C_HB, 4)                          \
  X(S2C_CommonNotice, 5)                \
  X(S2C_JoinRoom, 39)                   \
  X(S2C_OtherPlayerJoinRoom, 40)        \
  X(C2S_LeaveRoom, 41)                  \
  X(S2C_OnLeaveRoom, 42)                \
  X(S2C_OtherPlayerLeaveRoom, 43)       \
  X(C2S_RemovePlayer, 44)               \
  X(S2C_RemovePlayer, 45)               \
  X(C2S_DismissRoom, 46)                \
  X(S2C_OnDismissRoom, 47)              \
  X(C2S_InitRoomSetting, 50)            \
  X(C2S_ChangeRoomProperty, 51)         \
  X(S2C_OnChangeRoom, 52)               \
  X(S2C_OnChangePlayerNetState, 55)     \
  X(C2S_ChangeCustomPlayerStatus, 56)   \
  X(S2C_OnChangeCustomPlayerStatus, 57) \
  X(C2S_ChangePlayerProfile, 58)        \
  X(S2C_OnChangePlayerProfile, 59)      \
  X(C2S_Chat, 60)                       \
  X(S2C_OtherPlayerChat, 61)            \
  X(C2S_SyncOwnerTimer, 62)             \
  X(S2C_OtherPlayerSyncTimer, 63)       \
  X(C2S_GameMsg, 94)                    \
  X(S2C_GameMsg, 95)                    \
  X(C2S_Ready, 100)                     \
  X(S2C_SyncReady, 101)                 \
  X(S2C_ChatForbidden, 105)

enum class MsgId : std::uint32_t {
#define QB_ROOM_MESSAGE_ENUM(name, id) name = id,
  QB_ROOM_MESSAGES(QB_ROOM_MESSAGE_ENUM)
#undef QB_ROOM_MESSAGE_ENUM
};

struct MsgInfo {
  MsgId id;
  std::string_view name;
  bool toServer; // a C2S_ message
};

inline constexpr std::array kRoomMessages = {
#define QB_ROOM_MESSAGE_INFO(name, id) MsgInfo{MsgId::name, #name, std::string_view(#name).starts_with("C2S_")},
    QB_ROOM_MESSAGES(QB_ROOM_MESSAGE_INFO)
#undef QB_ROOM_MESSAGE_INFO
};

// The table row of `id`, or nullptr for an id the protocol does not have.
constexpr const MsgInfo* FindMsgInfo(std::uint32_t id) {
  for (const MsgInfo& info : kRoomMessages)
    if (static_cast<std::uint32_t>(info.id) == id) return &info;
  return nullptr;
}

// The id's name ("S2C_JoinRoom"); empty for an id the protocol does not have.
constexpr std::string_view MsgIdText(MsgId id) {
  for (const MsgInfo& info : kRoomMessages)
    if (info.id == id) return info.name;
  return {};
}

// The id's name, or its decimal value for an id without one; for the log.
std::string MsgIdName(std::uint32_t id);
inline std::string MsgIdName(MsgId id) { return MsgIdName(static_cast<std::uint32_t>(id)); }

// Whether `handled` (a handler table's ids) holds every message of one direction exactly once and nothing else:
// checked at compile time by both ends, so a message added to the table without a handler does not build.
template <std::size_t N> constexpr bool CoversDirection(const std::array<MsgId, N>& handled, bool toServer) {
  std::size_t expected = 0;
  for (const MsgInfo& info : kRoomMessages) {
    if (info.toServer != toServer) continue;
    ++expected;
    std::size_t seen = 0;
    for (MsgId id : handled)
      if (id == info.id) ++seen;
    if (seen != 1) return false;
  }
  return expected == N;
}

} // namespace qb
