// One function per client message, and the table that routes each id of the shared protocol table to it.
#include "devserver/room/MessageFields.h"
#include "devserver/room/RoomService.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <array>
#include <exception>

namespace qb::devserver {

using json::Json;
using namespace fields;

namespace {

// Turns one received frame into an action on the room service. HandleRoomMessage finds the handler
// by id, parses the payload, checks the approval and looks up the sender's seat, then passes all
// of it on in a Message. Handlers that take fields read them into locals and refuse bad input
// before changing the room, so a refused message leaves it as it was. They then send the result to
// the players or call the service for the rest.
constexpr std::size_t kMaxEarlyFrames = 64; // frames a connection may send before its approval

// Lives for one call only: it refers to the caller's parsed body and payload, so a handler must
// not keep it. Owner() dereferences room and is therefore only for handlers that need a seat.
struct Message {
  RoomService& service;
  const std::shared_ptr<Connection>& connection;
  const Json& body;
  std::string_view text;
  Room* room = nullptr; // the sender's room and seat, for the messages of seated players
  Player* me = nullptr;

  bool Owner() const { return room->owner == connection->playerId; }
  void Refuse(std::string_view what) const { service.Refuse(*connection, what); }
};

// Room settings are a JSON object in text, or empty.
bool IsSettingsText(const std::string& text) {
  if (text.empty()) return true;
  Json j;
  std::string error;
  // Text that parses to something else, such as [] or 5, is refused as well.
  return json::Parse(text, j, error) && j.is_object();
}

void OnApproval(Message& m) {
  if (m.connection->approved) return m.Refuse("a second approval");
  m.service.Approve(m.connection, m.body);
}

void OnHeartbeat(Message& m) {
  if (m.service.answerHeartbeats) m.connection->Send(static_cast<std::uint32_t>(MsgId::S2C_HB), "");
}

void OnLeaveRoom(Message& m) { m.service.Leave(*m.room, m.connection); }

void OnRemovePlayer(Message& m) {
  std::string target;
  if (!m.Owner()) return m.Refuse("a kick by a player who is not the owner");
  // A missing PlayerId leaves target empty, which is refused like any id that has no seat. Owners
  // cannot remove themselves this way.
  if (!String(m.body, "PlayerId", target, kMaxName) || target == m.connection->playerId || !m.room->Find(target))
    return m.Refuse("a kick of a player not in the room");
  m.service.Remove(*m.room, target);
}

void OnDismissRoom(Message& m) {
  if (!m.Owner()) return m.Refuse("a dismissal by a player who is not the owner");
  // Seats of players who are offline do not block the dismissal.
  for (const Player& p : m.room->players)
    if (p.id != m.connection->playerId && p.online()) return m.Refuse("a dismissal while others are online");
  m.service.Dismiss(*m.room);
}

void OnInitRoomSetting(Message& m) {
  Room& room = *m.room;
  if (!m.Owner()) return m.Refuse("room settings from a player who is not the owner");
  // These locals start from the current settings, so an absent member changes nothing. The
  // properties start empty instead, so leaving them out clears the stored text.
  bool isPrivate = room.isPrivate;
  std::int32_t password = 0, maxPlayers = room.maxPlayers;
  std::string props;
  // The new size must also hold everyone already seated: with 5 players, 4 is refused and 5
  // accepted.
  if (!Bool(m.body, "IsPrivate", isPrivate) || !Int32(m.body, "Password", password) ||
      !Int32(m.body, "MaxPlayers", maxPlayers) || !String(m.body, "CustomProperties", props, kMaxTextField) ||
      !IsSettingsText(props) || maxPlayers < 2 || maxPlayers > 12 ||
      maxPlayers < static_cast<std::int32_t>(room.players.size()))
    return m.Refuse("malformed room settings");
  room.isPrivate = isPrivate;
  room.maxPlayers = maxPlayers;
  room.customProperties = props;
  m.service.RoomChanged(room);
}

void OnChangeRoomProperty(Message& m) {
  Room& room = *m.room;
  if (!m.Owner()) return m.Refuse("a room change by a player who is not the owner");
  // Both start from the room's values, so a message may change just one of them. The owner must
  // hold a seat even when unchanged.
  std::string newOwner = room.owner, props = room.customProperties;
  if (!String(m.body, "Owner", newOwner, kMaxName) || !String(m.body, "CustomProperties", props, kMaxTextField) ||
      !IsSettingsText(props) || !room.Find(newOwner))
    return m.Refuse("a malformed room change");
  room.owner = newOwner;
  room.customProperties = props;
  m.service.RoomChanged(room);
}

void OnChangeCustomPlayerStatus(Message& m) {
  // A message without the member resets the flags to 0.
  std::uint64_t status = 0;
  if (!UInt64(m.body, "CustomPlayerStatus", status)) return m.Refuse("malformed status flags");
  m.me->customPlayerStatus = status;
  Json out = Json::object();
  out["ChangePlayerId"] = m.me->id;
  out["CustomPlayerStatus"] = status;
  m.service.ToPlayers(*m.room, MsgId::S2C_OnChangeCustomPlayerStatus, json::Dump(out));
}

void OnChangePlayerProfile(Message& m) {
  std::string profile;
  if (!String(m.body, "CustomProfile", profile, kMaxTextField)) return m.Refuse("a malformed profile");
  // The service's result replaces the text sent by the client, so the stored profile and the one
  // the players receive are the same.
  profile = m.service.OwnedLookOnly(m.me->id, profile);
  m.me->customProfile = profile;
  Json out = Json::object();
  out["ChangePlayerId"] = m.me->id;
  out["CustomProfile"] = profile;
  m.service.ToPlayers(*m.room, MsgId::S2C_OnChangePlayerProfile, json::Dump(out));
}

void OnChat(Message& m) {
  std::string chat;
  if (!String(m.body, "ChatMsg", chat, kMaxChat)) return m.Refuse("a malformed chat line");
  // Without this callback no ban is looked up and the line goes out. If the lookup throws, the
  // line is dropped, as a ban cannot be ruled out.
  if (m.service.chatBanEnd) {
    std::int64_t end = 0;
    try {
      end = m.service.chatBanEnd(m.me->id);
    } catch (const std::exception& e) {
      log::Error("room server: chat ban of {} not read ({}); the line is dropped", log::Escaped(m.me->id), e.what());
      return;
    }
    // The ban end is in seconds and the clock in milliseconds. At 1700000500 ms the division gives
    // 1700000, so an end of 1700000 has passed while 1700001 still bans.
    if (end > m.service.NowMs() / 1000) {
      log::Info("room server: a chat line of {} refused: banned until {}", log::Escaped(m.me->id), end);
      Json ban = Json::object();
      // Despite its key, the value is the moment the ban ends, not a length of time.
      ban["Duration"] = end;
      m.connection->Send(static_cast<std::uint32_t>(MsgId::S2C_ChatForbidden), json::Dump(ban));
      return;
    }
  }
  Json out = Json::object();
  out["ChatMsg"] = chat;
  out["SendPlayerId"] = m.me->id;
  m.service.ToPlayers(*m.room, MsgId::S2C_OtherPlayerChat, json::Dump(out), m.me->id);
}

void OnSyncOwnerTimer(Message& m) {
  double timer = 0;
  if (!m.Owner()) return m.Refuse("an owner timer from a player who is not the owner");
  // A missing timer is sent on as 0.
  if (!Number(m.body, "OwnerTimer", timer)) return m.Refuse("a malformed owner timer");
  Json out = Json::object();
  out["OwnerTimer"] = timer;
  out["SendPlayerId"] = m.me->id;
  m.service.ToPlayers(*m.room, MsgId::S2C_OtherPlayerSyncTimer, json::Dump(out), m.me->id);
}

void OnReady(Message& m) {
  bool ready = false;
  if (!Bool(m.body, "IsReady", ready)) return m.Refuse("a malformed ready flag");
  Json out = Json::object();
  out["PlayerId"] = m.me->id;
  out["IsReady"] = ready;
  m.service.ToPlayers(*m.room, MsgId::S2C_SyncReady, json::Dump(out));
  // Called after the broadcast, so whatever the service sends in response is queued behind the
  // ready flag.
  m.service.ReadyChanged(*m.room, m.me->id, ready);
}

// The body may be any JSON value here, not just an object, so the receiver must check its type.
void OnGameMsg(Message& m) { m.service.GameCommand(*m.room, *m.connection, m.body, m.text); }

enum class Needs { Nothing, Seat }; // what the sender must have for the message to be handled

struct Handler {
  MsgId id;
  Needs needs;
  void (*handle)(Message&);
};

// A row marked Seat guarantees its handler an approved sender and a room; rows marked Nothing run
// with room and me null, on any connection.
constexpr std::array kHandlers = {
    Handler{MsgId::C2S_Approval, Needs::Nothing, OnApproval},
    Handler{MsgId::C2S_HB, Needs::Nothing, OnHeartbeat},
    Handler{MsgId::C2S_LeaveRoom, Needs::Seat, OnLeaveRoom},
    Handler{MsgId::C2S_RemovePlayer, Needs::Seat, OnRemovePlayer},
    Handler{MsgId::C2S_DismissRoom, Needs::Seat, OnDismissRoom},
    Handler{MsgId::C2S_InitRoomSetting, Needs::Seat, OnInitRoomSetting},
    Handler{MsgId::C2S_ChangeRoomProperty, Needs::Seat, OnChangeRoomProperty},
    Handler{MsgId::C2S_ChangeCustomPlayerStatus, Needs::Seat, OnChangeCustomPlayerStatus},
    Handler{MsgId::C2S_ChangePlayerProfile, Needs::Seat, OnChangePlayerProfile},
    Handler{MsgId::C2S_Chat, Needs::Seat, OnChat},
    Handler{MsgId::C2S_SyncOwnerTimer, Needs::Seat, OnSyncOwnerTimer},
    Handler{MsgId::C2S_GameMsg, Needs::Seat, OnGameMsg},
    Handler{MsgId::C2S_Ready, Needs::Seat, OnReady},
};

// Built at compile time for the assertion below, so a client message added to the shared table
// without a row above stops the build.
constexpr auto HandledIds() {
  std::array<MsgId, kHandlers.size()> ids{};
  for (std::size_t i = 0; i < kHandlers.size(); ++i) ids[i] = kHandlers[i].id;
  return ids;
}
static_assert(CoversDirection(HandledIds(), true), "a client message has no handler, or more than one");

const Handler* FindHandler(std::uint32_t id) {
  for (const Handler& h : kHandlers)
    if (static_cast<std::uint32_t>(h.id) == id) return &h;
  return nullptr;
}

} // namespace

void HandleRoomMessage(RoomService& service, const std::shared_ptr<Connection>& connection, std::uint32_t id,
                       std::string_view payload) {
  const std::string who = log::Escaped(connection->playerId);
  const Handler* handler = FindHandler(id);
  if (!handler) {
    log::Warning("room server: unknown message {} from {}; dropped", id, who);
    return;
  }
  // An empty payload is treated as an object without members, so the field readers keep their
  // defaults.
  Json body = Json::object();
  if (!payload.empty()) {
    std::string error;
    if (!json::Parse(payload, body, error) || (!body.is_object() && handler->id != MsgId::C2S_GameMsg)) {
      log::Warning("room server: {} from {} is not a JSON object ({}); dropped", MsgIdText(handler->id), who,
                   log::Escaped(error));
      return;
    }
  }
  Message message{service, connection, body, payload};
  if (handler->needs != Needs::Nothing && !connection->approved) {
    log::Warning("room server: {} before the approval; dropped", MsgIdText(handler->id));
    // The first 64 such frames are only dropped; the 65th closes the connection.
    if (++connection->earlyFrames > kMaxEarlyFrames) connection->Close(false);
    return;
  }
  if (handler->needs == Needs::Seat) {
    message.room = service.SeatedRoom(*connection);
    if (!message.room) {
      log::Warning("room server: {} from {} who has no room; dropped", MsgIdText(handler->id), who);
      return;
    }
    // Points into the room's seat list, so a handler must not use it after seats are added or
    // removed.
    message.me = message.room->Find(connection->playerId);
  }
  handler->handle(message);
}

} // namespace qb::devserver
