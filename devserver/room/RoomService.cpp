// Accepting, approving and seating connections, room-wide sends, and the game host.
#include "devserver/room/RoomService.h"

#include "devserver/room/MessageFields.h"
#include "engine/core/Log.h"
#include "room/wire/AvatarRepresent.h"
#include "room/wire/FrameBytes.h"

#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace qb::devserver {

using asio::ip::tcp;
using json::Json;

namespace {

// An approval must carry exactly this version. CurrentState also reports it in the waiting-stage
// record.
constexpr std::int32_t kProtocolVersion = 11;

} // namespace

// The book takes its limits from the member `options`, because the parameter `o` has already been
// moved from.
RoomService::RoomService(RoomServerOptions o, ApprovalVerifier v)
    : options(std::move(o)), verifier(std::move(v)), book(options.maxRooms, options.roomSeats),
      listener_(io, "room server", [this](tcp::socket socket) { Admit(std::move(socket)); }), ticks_(io),
      scratch_(kFrameBufferSize) {}

// --- accepting ---------------------------------------------------------------------------------------------

void RoomService::Listen(std::uint16_t onPort) { port = listener_.Listen(options.host, onPort); }

void RoomService::StopListening() { listener_.Close(); }

// Takes in a new socket unless too many connections are still unapproved. With a limit of 64, the
// next socket is closed at once while 64 wait; approved connections do not count, however many
// there are.
void RoomService::Admit(tcp::socket socket) {
  if (Unapproved() >= options.maxUnapproved) {
    // Warns once per stretch of refusals. The flag is cleared by the next socket that is let in,
    // so a flood of connections does not flood the log.
    if (!overUnapproved_)
      log::Warning("room server: {} connections wait for their approval; refusing new ones", Unapproved());
    overUnapproved_ = true;
    std::error_code ignored;
    socket.close(ignored);
    return;
  }
  overUnapproved_ = false;
  auto connection =
      std::make_shared<Connection>(std::move(socket), *this, ConnectionLimits{options.maxQueuedBytes, options.idleTimeout});
  // The set owns the connection, and it is entered before Start so that a close arriving early
  // finds it there to erase.
  connections.insert(connection);
  connection->Start();
  // A connection that never gets approved runs into this deadline; Approve sets the idle time-out
  // in its place.
  connection->ExpireWithin(options.approvalTimeout);
}

std::size_t RoomService::Unapproved() const {
  return static_cast<std::size_t>(
      std::count_if(connections.begin(), connections.end(), [](const auto& c) { return !c->approved; }));
}

void RoomService::CloseAll() {
  // Works on a copy because OnClosed erases from `connections`, which would invalidate a loop over
  // the set itself.
  const auto all = connections;
  for (const auto& c : all) c->Close(false);
  ticks_.cancel();
}

// Arms one wait and arms the next only after Tick has returned, so ticks never overlap and a slow
// one delays the next. With an interval of zero or less no timer runs, and ticks come only from
// RoomServer::Tick.
void RoomService::StartTicks() {
  if (options.tickInterval.count() <= 0) return;
  ticks_.expires_after(options.tickInterval);
  ticks_.async_wait([this](std::error_code ec) {
    // CloseAll cancels the timer, which completes the wait with an error; returning here ends the
    // chain.
    if (ec) return;
    Tick();
    StartTicks();
  });
}

void RoomService::Tick() {
  const std::int64_t now = NowMs();
  // Seats are kept for players who come back (a reconnect, a rejoin after a restart); a room that nobody has been
  // online in for the whole timeout is given up, so that abandoned rooms do not pile up.
  std::vector<std::string> abandoned;
  // Only collects the ids, since CloseRoom erases from the map being walked. The limit itself
  // still passes: with a time-out of 600000 ms, a room last online at 1000000 is kept at 1600000
  // and closed at 1600001.
  for (auto& [id, room] : book.All()) {
    const bool online = std::any_of(room.players.begin(), room.players.end(), [](const Player& p) { return p.online(); });
    if (online) room.lastOnlineMs = now;
    else if (now - room.lastOnlineMs > options.abandonedRoomTimeout.count()) abandoned.push_back(id);
  }
  for (const std::string& id : abandoned) {
    log::Info("room server: room {} closed after {} s without a player online", log::Escaped(id),
              options.abandonedRoomTimeout.count() / 1000);
    CloseRoom(id);
  }
  // Runs after the sweep, so the module no longer finds the rooms that were just closed.
  if (game_) game_->OnTick(now);
}

// Replaces the module and gives the new one this service as its host. A null module is allowed, as
// every use of `game_` tests it first.
void RoomService::SetGame(std::shared_ptr<RoomGame> module) {
  game_ = std::move(module);
  if (game_) game_->Attach(*this);
}

// --- connections -------------------------------------------------------------------------------------------

void RoomService::OnMessage(const std::shared_ptr<Connection>& connection, std::uint32_t id, std::string_view payload) {
  HandleRoomMessage(*this, connection, id, payload);
}

// Forgets a closed connection but keeps the player's seat, so that the player can return to it.
// With `announce` false neither the other players nor the game module hear of it.
void RoomService::OnClosed(const std::shared_ptr<Connection>& connection, bool announce) {
  connections.erase(connection);
  Room* room = book.Find(connection->roomId);
  if (!room) return;
  Player* p = room->Find(connection->playerId);
  // After a reconnect the seat already points to the newer connection. The old one closing late
  // must not mark the player offline, so it stops here.
  if (!p || p->connection.lock() != connection) return;
  p->connection.reset();
  if (!announce) return;
  Json state = Json::object();
  state["PlayerId"] = connection->playerId;
  // 0 tells the others that the player is offline; Approve sends 1 when the player returns.
  state["NetState"] = 0;
  ToPlayers(*room, MsgId::S2C_OnChangePlayerNetState, json::Dump(state), connection->playerId);
  if (game_) game_->OnPlayerNetState(room->id, connection->playerId, false);
}

// Takes the store user id, which a connection carries only from its approval on.
std::shared_ptr<Connection> RoomService::ConnectionOf(const std::string& playerId) {
  for (const auto& c : connections)
    if (c->approved && c->playerId == playerId) return c;
  return nullptr;
}

// --- approval ----------------------------------------------------------------------------------------------

void RoomService::Approve(const std::shared_ptr<Connection>& c, const Json& j) {
  // The checks run in order: fields, token, store id, version, then seating. The connection is
  // marked approved and the seat filled only after all have passed, so a refusal leaves no
  // half-seated player behind.
  std::string playerId, token, profile, zeltId, name, roomId;
  std::int32_t version = 0;
  std::uint64_t status = 0;
  using namespace fields;
  if (!String(j, "PlayerId", playerId, kMaxName) || !String(j, "AToken", token, kMaxTextField) ||
      !String(j, "CustomProfile", profile, kMaxTextField) || !String(j, "ZeltId", zeltId, kMaxName) ||
      !String(j, "Nm", name, kMaxName) || !String(j, "RoomId", roomId, kMaxName) || !Int32(j, "version", version) ||
      !UInt64(j, "CustomPlayerStatus", status) || playerId.empty()) {
    log::Warning("room server: malformed approval; closing");
    return c->Close(false);
  }
  // Stays empty when no verifier is installed, so every approval is then refused.
  std::optional<std::string> owner;
  try {
    if (verifier) owner = verifier(playerId, token);
  } catch (const std::exception& e) {
    // A store failure refuses this approval only; the client's reconnect asks again.
    log::Error("room server: approval of {} could not be checked ({}); closing", log::Escaped(playerId), e.what());
    return c->Close(false);
  }
  if (!owner) {
    log::Warning("room server: approval of {} refused: the token was not issued by this backend", log::Escaped(playerId));
    Notice(*c, "身份校验失败");
    // Closes only after pending writes, so that the notice just queued can still reach the client.
    return c->CloseAfterWrites();
  }
  // Seats are keyed by store id: only the token owner's own.
  if (!zeltId.empty() && zeltId != *owner) {
    log::Warning("room server: approval of {} names store id {}, not the token owner's; refused",
                 log::Escaped(playerId), log::Escaped(zeltId));
    Notice(*c, "身份校验失败");
    return c->CloseAfterWrites();
  }
  // Any other version is refused, higher as well as lower.
  if (version != kProtocolVersion) {
    log::Warning("room server: approval of {} with protocol version {} refused", log::Escaped(playerId), version);
    Notice(*c, "游戏版本过旧，请更新");
    return c->CloseAfterWrites();
  }
  // From here on the player is known by the store id of the token's owner, not by the PlayerId in
  // the message.
  const std::string key = *owner;
  // Done before the profile is stored in the seat, so that the RoomInfo sent to players carries
  // the filtered avatar.
  profile = OwnedLookOnly(key, profile);
  // A seat already held wins: the seating hook is not asked and no new place is looked for.
  Room* room = book.RoomOfPlayer(key);
  const bool returning = room != nullptr;
  if (!room) {
    SeatDecision decision;
    if (seating) decision = seating({key, roomId});
    if (decision.kind == SeatDecision::Kind::Refuse) {
      log::Info("room server: seating refused {}", log::Escaped(key));
      Notice(*c, decision.notice);
      return c->CloseAfterWrites();
    }
    // Only a Seat decision passes on its room. Otherwise the book gets an empty string there and
    // chooses with the room id the client sent.
    room = book.PlaceFor(key, roomId, decision.kind == SeatDecision::Kind::Seat ? decision.roomId : std::string(), NowMs());
    if (!room) {
      Notice(*c, "房间已满");
      return c->CloseAfterWrites();
    }
  }
  c->approved = true;
  c->playerId = key;
  c->roomId = room->id;
  c->ExpireWithin(options.idleTimeout);
  Player* seat = room->Find(key);
  // A new player goes to the end of the list and becomes owner if the room has none. A returning
  // player keeps position and status; only name and profile are replaced.
  if (!seat) {
    room->players.push_back(Player{key, name, status, profile, {}});
    seat = &room->players.back();
    if (room->owner.empty()) room->owner = key;
  } else {
    seat->name = name;
    seat->customProfile = profile;
  }
  std::shared_ptr<Connection> previous = seat->connection.lock();
  // The seat is switched to the new connection before the old one is closed. In the other order
  // OnClosed would still match the old connection and clear the seat.
  seat->connection = c;
  if (previous && previous != c) previous->Close(false); // the old connection of a reconnect
  Json join = Json::object();
  join["JoinPlayerId"] = key;
  join["RoomInfo"] = room->ToJson();
  const std::string text = json::Dump(join);
  c->Send(static_cast<std::uint32_t>(MsgId::S2C_JoinRoom), text);
  // The others see a returning player as back online, while a new player is announced with the
  // same text the joiner received.
  if (returning) {
    Json state = Json::object();
    state["PlayerId"] = key;
    state["NetState"] = 1;
    ToPlayers(*room, MsgId::S2C_OnChangePlayerNetState, json::Dump(state), key);
  } else {
    ToPlayers(*room, MsgId::S2C_OtherPlayerJoinRoom, text, key);
  }
  log::Info("room server: {} {} room {}", log::Escaped(key), returning ? "returned to" : "joined", log::Escaped(room->id));
  // The module is told last, so anything it sends in response follows the join messages.
  if (game_) {
    if (returning) game_->OnPlayerNetState(room->id, key, true);
    else game_->OnPlayerJoined(room->id, key);
  }
}

// --- room profiles ---------------------------------------------------------------------------------------

// The avatar ("b") in its text form (room/wire/AvatarRepresent.h). Text that is not such an avatar shows no item
// anywhere, so it is relayed as it came.
std::string RoomService::OwnedLookOnly(const std::string& playerId, const std::string& profile) {
  // Wherever nothing has to be taken off, the text is returned exactly as it came rather than
  // written out again.
  if (!ownedItems) return profile;
  Json j;
  std::string error;
  if (!json::Parse(profile, j, error) || !j.is_object() || !j.contains("b") || !j["b"].is_string()) return profile;
  std::optional<AvatarRepresent> look = AvatarRepresent::Parse(j["b"].get<std::string>());
  if (!look) return profile;
  std::set<std::int32_t> owned;
  bool known = true;
  try {
    owned = ownedItems(playerId);
  } catch (const std::exception& e) {
    log::Error("room server: the items of {} could not be read ({}); the avatar is relayed with nothing worn",
               log::Escaped(playerId), e.what());
    // With the owned items unknown, the loop below treats every item as not owned.
    known = false;
  }
  std::vector<std::int32_t> taken;
  for (const auto item : AvatarRepresent::kItems) {
    std::int32_t& id = (*look).*item;
    // Zero is an empty slot. With item 5 owned and slots 5, 7 and 0, only 7 is cleared; had the
    // lookup failed, 5 and 7 both would be.
    if (id == 0 || (known && owned.contains(id))) continue;
    taken.push_back(id);
    id = 0;
  }
  if (taken.empty()) return profile;
  if (known)
    log::Warning("room server: {} wears item(s) {} not owned; relayed without them", log::Escaped(playerId),
                 fmt::join(taken, ","));
  // Only the avatar is replaced; the other fields of the profile stay in the object.
  j["b"] = look->ToBase64Str();
  return json::Dump(j);
}

// --- rooms -------------------------------------------------------------------------------------------------

Room* RoomService::SeatedRoom(const Connection& c) {
  // Returns the room only if this very connection holds the seat. The old connection of a
  // reconnect, or one whose player has left or been removed, gets null.
  Room* room = c.roomId.empty() ? nullptr : book.Find(c.roomId);
  Player* p = room ? room->Find(c.playerId) : nullptr;
  return p && p->connection.lock().get() == &c ? room : nullptr;
}

// Players who are offline are skipped and nothing is kept for them; on return they get the whole
// room in the join message.
void RoomService::ToPlayers(Room& room, MsgId id, const std::string& payload, const std::string& except) {
  for (Player& p : room.players) {
    if (p.id == except) continue;
    if (auto c = p.connection.lock()) c->Send(static_cast<std::uint32_t>(id), payload);
  }
}

void RoomService::Notice(Connection& c, const std::string& text) {
  Json j = Json::object();
  j["Message"] = text;
  c.Send(static_cast<std::uint32_t>(MsgId::S2C_CommonNotice), json::Dump(j));
}

// Only logs: the client gets no answer and its connection stays open.
void RoomService::Refuse(const Connection& c, std::string_view what) {
  log::Warning("room server: refused {} from {}", what, log::Escaped(c.playerId));
}

// To be called after the change has been made, since both the message and the module's snapshot
// show the room as it is now.
void RoomService::RoomChanged(Room& room) {
  Json out = Json::object();
  out["RoomInfo"] = room.ToJson();
  ToPlayers(room, MsgId::S2C_OnChangeRoom, json::Dump(out));
  if (game_) game_->OnRoomChanged(room.Snapshot());
}

// Unseats first, so the RoomInfo sent no longer lists the player, who therefore needs a separate
// send. The connection stays open without a room. Callers must not use `room` afterwards, as it is
// erased when the last player leaves.
void RoomService::Leave(Room& room, const std::shared_ptr<Connection>& c) {
  const std::string who = c->playerId;
  room.Unseat(who);
  c->roomId.clear();
  Json out = Json::object();
  out["LeavePlayerId"] = who;
  out["RoomInfo"] = room.ToJson();
  const std::string text = json::Dump(out);
  c->Send(static_cast<std::uint32_t>(MsgId::S2C_OnLeaveRoom), text);
  ToPlayers(room, MsgId::S2C_OtherPlayerLeaveRoom, text);
  if (game_) game_->OnPlayerLeft(room.id, who);
  if (room.players.empty()) CloseRoom(room.id);
}

// `target` must be seated, as the result of Find is used unchecked. The connection is fetched
// before Unseat, because it is reached through the seat. Unlike Leave, this does not close a room
// left empty; Tick does so after the time-out.
void RoomService::Remove(Room& room, const std::string& target) {
  std::shared_ptr<Connection> kicked = room.Find(target)->connection.lock();
  room.Unseat(target);
  Json out = Json::object();
  out["RemovePlayerId"] = target;
  out["RoomInfo"] = room.ToJson();
  const std::string text = json::Dump(out);
  ToPlayers(room, MsgId::S2C_RemovePlayer, text);
  if (kicked) {
    kicked->Send(static_cast<std::uint32_t>(MsgId::S2C_RemovePlayer), text);
    kicked->roomId.clear();
  }
  if (game_) game_->OnPlayerLeft(room.id, target);
}

// The message goes out while the players are still seated, then each connection is detached and
// the room erased, so `room` is invalid on return. The module hears only of the closing, not of
// each player leaving.
void RoomService::Dismiss(Room& room) {
  Json out = Json::object();
  out["RoomInfo"] = room.ToJson();
  ToPlayers(room, MsgId::S2C_OnDismissRoom, json::Dump(out));
  for (Player& p : room.players)
    if (auto c = p.connection.lock()) c->roomId.clear();
  CloseRoom(room.id);
}

void RoomService::ReadyChanged(Room& room, const std::string& playerId, bool ready) {
  if (game_) game_->OnReady(room.id, playerId, ready);
}

// Erases before telling the module, so a lookup from inside OnRoomClosed no longer finds the room.
void RoomService::CloseRoom(const std::string& roomId) {
  const std::string id = roomId; // `roomId` may live in the room
  book.Erase(id);
  if (game_) game_->OnRoomClosed(id);
}

void RoomService::GameCommand(Room& room, Connection& c, const Json& command, std::string_view text) {
  // Recording comes first, so it also covers state requests and works without a game module. With
  // a limit of 3, a fourth command pushes out the oldest.
  if (recordLimit > 0) {
    recorded.push_back({room.id, c.playerId, std::string(text)});
    while (recorded.size() > recordLimit) recorded.pop_front();
  }
  // A request for the current state is answered here, to the sender alone, and does not reach the
  // module. The object test is needed because value() throws on other JSON types.
  if (command.is_object() && command.value("cmd", std::string()) == "GCS") {
    c.Send(static_cast<std::uint32_t>(MsgId::S2C_GameMsg), CurrentState(room, c.playerId));
    return;
  }
  if (game_) game_->OnGameCommand(room.id, c.playerId, command, text);
}

// Asks the module first, then takes the last pushed record, and builds a waiting-stage record only
// when neither gives a state.
std::string RoomService::CurrentState(Room& room, const std::string& playerId) {
  if (game_)
    if (auto state = game_->CurrentState(room.id, playerId)) return *state;
  if (!room.gameState.empty()) return room.gameState;
  Json j = Json::object(); // the waiting stage, until a game-state record has been pushed
  j["Version"] = kProtocolVersion;
  j["Stage"] = 0;
  j["StartServerUTC"] = room.createdMs;
  j["CurrentServerUTC"] = NowMs();
  j["TotalTickTime"] = 0;
  return json::Dump(j);
}

// --- game host ---------------------------------------------------------------------------------------------

bool RoomService::PushGameState(const std::string& roomId, const std::string& json) {
  Room* room = book.Find(roomId);
  // Checked before anything is stored, so a refused record leaves the previous state in place.
  // True means stored, even if no player is online to receive it.
  if (!room || json.size() > kMaxPayloadToClient) return false;
  room->gameState = json;
  ToPlayers(*room, MsgId::S2C_GameMsg, json);
  return true;
}

// Reaches one player and is not kept as the room's state, so a later state request does not repeat
// it. False when the room, the seat or its live connection is lacking, or when Send fails.
bool RoomService::SendGameMessage(const std::string& roomId, const std::string& playerId, const std::string& json) {
  Room* room = book.Find(roomId);
  Player* p = room ? room->Find(playerId) : nullptr;
  auto c = p ? p->connection.lock() : nullptr;
  return c && c->Send(static_cast<std::uint32_t>(MsgId::S2C_GameMsg), json);
}

std::optional<RoomSnapshot> RoomService::FindRoom(const std::string& roomId) const {
  auto it = book.All().find(roomId);
  if (it == book.All().end()) return std::nullopt;
  return it->second.Snapshot();
}

// A clock from the options moves room ages and the times reported to clients, but not the tick
// timer, so with a manual clock Tick is called by hand.
std::int64_t RoomService::NowMs() const {
  if (options.clock) return options.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace qb::devserver
