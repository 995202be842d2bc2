// The local room server: one io_context on its own thread; every session, room and hook runs there.
#include "devserver/room/RoomServer.h"

#include "engine/core/Log.h"
#include "platform/json/Json.h"

#include <nlohmann/json.hpp>

#include <asio.hpp>

#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace qb::devserver {

using asio::ip::tcp;
using json::Json;

namespace {

constexpr std::size_t kBufferSize = 65535;
constexpr std::size_t kMaxPayload = kBufferSize - 8;     // what the client can receive in one frame
constexpr std::int32_t kProtocolVersion = 11;
constexpr std::size_t kMaxTextField = 4096;              // profiles, room settings
constexpr std::size_t kMaxChat = 1024;
constexpr std::size_t kMaxName = 128;
constexpr std::size_t kMaxEarlyFrames = 64;              // frames a connection may send before its approval
constexpr auto kIdleTimeout = std::chrono::seconds(60);  // twice the client's heartbeat time-out

enum MsgId : std::uint32_t {
  C2S_Approval = 1, C2S_HB = 3, S2C_HB = 4, S2C_CommonNotice = 5,
  S2C_JoinRoom = 39, S2C_OtherPlayerJoinRoom = 40, C2S_LeaveRoom = 41, S2C_OnLeaveRoom = 42,
  S2C_OtherPlayerLeaveRoom = 43, C2S_RemovePlayer = 44, S2C_RemovePlayer = 45, C2S_DismissRoom = 46,
  S2C_OnDismissRoom = 47, C2S_InitRoomSetting = 50, C2S_ChangeRoomProperty = 51, S2C_OnChangeRoom = 52,
  S2C_OnChangePlayerNetState = 55, C2S_ChangeCustomPlayerStatus = 56, S2C_OnChangeCustomPlayerStatus = 57,
  C2S_ChangePlayerProfile = 58, S2C_OnChangePlayerProfile = 59, C2S_Chat = 60, S2C_OtherPlayerChat = 61,
  C2S_SyncOwnerTimer = 62, S2C_OtherPlayerSyncTimer = 63, C2S_GameMsg = 94, S2C_GameMsg = 95, C2S_Ready = 100,
  S2C_SyncReady = 101,
};

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Typed reads of one member; a missing member keeps the default, a member of the wrong type or over its bound
// refuses the message.
bool GetString(const Json& j, const char* key, std::string& out, std::size_t bound) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string() || it->get_ref<const std::string&>().size() > bound) return false;
  out = it->get<std::string>();
  return true;
}
bool GetU64(const Json& j, const char* key, std::uint64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) { out = it->get<std::uint64_t>(); return true; }
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) { out = static_cast<std::uint64_t>(it->get<std::int64_t>()); return true; }
  return false;
}
bool GetI32(const Json& j, const char* key, std::int32_t& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // An unsigned number above INT64_MAX would wrap to a negative int64 and pass the range check.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) return false;
  const std::int64_t v = it->get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}
bool GetBool(const Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}
bool GetFloat(const Json& j, const char* key, double& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return true;
}
// Room settings are a JSON object in text, or empty.
bool IsSettingsText(const std::string& text) {
  if (text.empty()) return true;
  Json j;
  std::string error;
  return json::Parse(text, j, error) && j.is_object();
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace

struct RoomServer::State {
  struct Session;

  struct Player {
    std::string id; // store user id
    std::string name;
    std::uint64_t customPlayerStatus = 0;
    std::string customProfile;
    std::weak_ptr<Session> session; // the connection that speaks for the player now
    bool online() const { return !session.expired(); }
  };

  struct Room {
    std::string id;
    std::string owner;
    std::int32_t maxPlayers = 8;
    bool isPrivate = false;
    std::string customProperties;
    std::vector<Player> players; // seat order
    std::string gameState;       // the last pushed game-state record
    std::int64_t createdMs = NowMs();

    Player* Find(const std::string& playerId) {
      for (Player& p : players)
        if (p.id == playerId) return &p;
      return nullptr;
    }
  };

  struct Session : std::enable_shared_from_this<Session> {
    Session(State& s, tcp::socket sock) : state(s), socket(std::move(sock)), idle(socket.get_executor()) {}
    State& state;
    tcp::socket socket;
    asio::steady_timer idle;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBufferSize);
    std::size_t buffered = 0;
    std::deque<std::vector<std::uint8_t>> writes;
    bool writing = false;
    bool closed = false;
    bool approved = false;
    std::size_t earlyFrames = 0;
    std::string playerId; // store user id, once approved
    std::string roomId;   // the room the connection is seated in, or empty
  };

  State(RoomServerOptions o, ApprovalVerifier v) : options(std::move(o)), verifier(std::move(v)) {}

  RoomServerOptions options;
  ApprovalVerifier verifier;
  asio::io_context io;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  std::thread thread;
  std::uint16_t port = 0;
  bool answerHeartbeats = true;
  std::set<std::shared_ptr<Session>> sessions;
  std::map<std::string, Room> rooms;
  std::map<std::string, std::string> reservations;   // store user id -> room id
  std::map<std::string, std::string> identityOwner;  // store user id -> the verified player id that claimed it
  std::vector<GameCommand> commands;
  int nextRoomNumber = 1000;

  // Runs `f` on the server thread and waits for it; runs inline when the server is not running.
  template <class F> auto Run(F&& f) -> decltype(f()) {
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return f();
    std::packaged_task<decltype(f())()> task(std::forward<F>(f));
    auto future = task.get_future();
    asio::post(io, [&task] { task(); });
    return future.get();
  }

  // --- listening -------------------------------------------------------------------------------------------
  void Listen(std::uint16_t onPort) {
    tcp::endpoint endpoint(asio::ip::make_address(options.host), onPort);
    acceptor.emplace(io);
    acceptor->open(endpoint.protocol());
    acceptor->set_option(tcp::acceptor::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen();
    port = acceptor->local_endpoint().port();
    Accept();
  }

  void Accept() {
    acceptor->async_accept([this](std::error_code ec, tcp::socket socket) {
      if (ec) {
        if (ec != asio::error::operation_aborted) log::Warning("room server: accept failed: {}", ec.message());
        if (acceptor && acceptor->is_open() && ec != asio::error::operation_aborted) Accept();
        return;
      }
      std::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      auto session = std::make_shared<Session>(*this, std::move(socket));
      sessions.insert(session);
      ArmIdle(session);
      Read(session);
      if (acceptor && acceptor->is_open()) Accept();
    });
  }

  void ArmIdle(const std::shared_ptr<Session>& s) {
    s->idle.expires_after(kIdleTimeout);
    s->idle.async_wait([this, weak = std::weak_ptr<Session>(s)](std::error_code ec) {
      auto s2 = weak.lock();
      if (ec || !s2 || s2->closed) return;
      log::Info("room server: connection of {} silent for too long", s2->playerId);
      CloseSession(s2, true);
    });
  }

  // --- frames ----------------------------------------------------------------------------------------------
  void Read(const std::shared_ptr<Session>& s) {
    s->socket.async_read_some(asio::buffer(s->buffer.data() + s->buffered, kBufferSize - s->buffered),
                              [this, s](std::error_code ec, std::size_t n) {
                                if (s->closed) return;
                                if (ec || n == 0) {
                                  CloseSession(s, true);
                                  return;
                                }
                                s->buffered += n;
                                ArmIdle(s);
                                if (Cut(s)) Read(s);
                              });
  }

  bool Cut(const std::shared_ptr<Session>& s) {
    std::size_t offset = 0;
    while (s->buffered - offset >= 8 && !s->closed) {
      const std::int32_t n = static_cast<std::int32_t>(ReadU32(s->buffer.data() + offset));
      if (n < 0 || static_cast<std::size_t>(n) > kMaxPayload) {
        log::Warning("room server: framing error from {} (length {}); closing", s->playerId, n);
        CloseSession(s, true);
        return false;
      }
      if (s->buffered - offset < 8 + static_cast<std::size_t>(n)) break;
      const std::uint32_t id = ReadU32(s->buffer.data() + offset + 4);
      std::string payload(reinterpret_cast<const char*>(s->buffer.data() + offset + 8), static_cast<std::size_t>(n));
      offset += 8 + static_cast<std::size_t>(n);
      Handle(s, id, payload);
    }
    if (s->closed) return false;
    if (offset > 0) {
      std::memmove(s->buffer.data(), s->buffer.data() + offset, s->buffered - offset);
      s->buffered -= offset;
    }
    return true;
  }

  void Write(const std::shared_ptr<Session>& s, std::vector<std::uint8_t> bytes) {
    if (s->closed) return;
    s->writes.push_back(std::move(bytes));
    if (!s->writing) WriteNext(s);
  }

  void WriteNext(const std::shared_ptr<Session>& s) {
    if (s->writes.empty() || s->closed) {
      s->writing = false;
      return;
    }
    s->writing = true;
    asio::async_write(s->socket, asio::buffer(s->writes.front()), [this, s](std::error_code ec, std::size_t) {
      if (ec) {
        s->writing = false;
        CloseSession(s, true);
        return;
      }
      s->writes.pop_front();
      WriteNext(s);
    });
  }

  bool SendFrame(const std::shared_ptr<Session>& s, std::uint32_t id, const std::string& payload) {
    if (payload.size() > kMaxPayload) {
      log::Error("room server: message {} of {} bytes exceeds one frame; not sent", id, payload.size());
      return false;
    }
    std::vector<std::uint8_t> frame;
    frame.reserve(8 + payload.size());
    PutU32(frame, static_cast<std::uint32_t>(payload.size()));
    PutU32(frame, id);
    frame.insert(frame.end(), payload.begin(), payload.end());
    Write(s, std::move(frame));
    return true;
  }

  // --- rooms -----------------------------------------------------------------------------------------------
  static Json PlayerJson(const Player& p) {
    Json j = Json::object();
    j["PlayerId"] = p.id;
    j["Name"] = p.name;
    j["CustomPlayerStatus"] = p.customPlayerStatus;
    j["CustomProfile"] = p.customProfile;
    j["NetState"] = p.online() ? 1 : 0;
    j["Credit"] = 100;
    j["Sex"] = 0;
    j["Equip"] = Json::object();
    return j;
  }

  static Json RoomJson(const Room& r) {
    Json j = Json::object();
    j["RoomId"] = r.id;
    j["Name"] = "房间" + r.id;
    j["Type"] = r.isPrivate ? "11;jielong;p" : "11;jielong";
    j["MaxPlayers"] = r.maxPlayers;
    j["Owner"] = r.owner;
    j["IsPrivate"] = r.isPrivate;
    j["CustomProperties"] = r.customProperties;
    Json players = Json::object();
    for (const Player& p : r.players) players[p.id] = PlayerJson(p);
    j["Players"] = std::move(players);
    return j;
  }

  void ToPlayers(Room& room, std::uint32_t id, const std::string& payload, const std::string& except = {}) {
    for (Player& p : room.players) {
      if (p.id == except) continue;
      if (auto s = p.session.lock()) SendFrame(s, id, payload);
    }
  }

  Room& NewRoom(std::string id, const std::string& owner) {
    if (id.empty()) id = std::to_string(nextRoomNumber++);
    Room& room = rooms[id];
    room.id = id;
    room.owner = owner;
    return room;
  }

  // The room a newly approved connection belongs in: the seat it holds (a reconnect or a rejoin after a
  // restart), a seat reserved for it, the room it names, the first public room with a free seat, or a new room.
  Room& PlaceFor(const std::string& playerId, const std::string& namedRoom) {
    for (auto& [id, room] : rooms)
      if (room.Find(playerId)) return room;
    if (auto it = reservations.find(playerId); it != reservations.end()) {
      std::string roomId = it->second;
      reservations.erase(it);
      auto found = rooms.find(roomId);
      if (found != rooms.end() && static_cast<std::int32_t>(found->second.players.size()) < found->second.maxPlayers)
        return found->second;
      if (found == rooms.end()) return NewRoom(roomId, playerId);
    }
    if (!namedRoom.empty()) {
      auto found = rooms.find(namedRoom);
      if (found != rooms.end() && static_cast<std::int32_t>(found->second.players.size()) < found->second.maxPlayers)
        return found->second;
    }
    for (auto& [id, room] : rooms)
      if (!room.isPrivate && static_cast<std::int32_t>(room.players.size()) < room.maxPlayers) return room;
    return NewRoom({}, playerId);
  }

  Room* RoomOf(const std::shared_ptr<Session>& s) {
    if (s->roomId.empty()) return nullptr;
    auto it = rooms.find(s->roomId);
    if (it == rooms.end() || !it->second.Find(s->playerId)) return nullptr;
    Player* p = it->second.Find(s->playerId);
    if (p->session.lock() != s) return nullptr;
    return &it->second;
  }

  void Notice(const std::shared_ptr<Session>& s, const std::string& text) {
    Json j = Json::object();
    j["Message"] = text;
    SendFrame(s, S2C_CommonNotice, json::Dump(j));
  }

  void Refuse(const std::shared_ptr<Session>& s, std::string_view what) {
    log::Warning("room server: refused {} from {}", what, s->playerId);
  }

  // --- messages --------------------------------------------------------------------------------------------
  void Handle(const std::shared_ptr<Session>& s, std::uint32_t id, const std::string& payload) {
    Json j = Json::object();
    if (!payload.empty()) {
      std::string error;
      if (!json::Parse(payload, j, error) || (!j.is_object() && id != C2S_GameMsg)) {
        log::Warning("room server: message {} from {} is not a JSON object ({}); dropped", id, s->playerId, error);
        return;
      }
    }
    if (id == C2S_HB) {
      if (answerHeartbeats) SendFrame(s, S2C_HB, "");
      return;
    }
    if (!s->approved) {
      if (id == C2S_Approval) return Approve(s, j);
      if (++s->earlyFrames > kMaxEarlyFrames) CloseSession(s, false);
      log::Warning("room server: message {} before the approval; dropped", id);
      return;
    }
    Room* room = RoomOf(s);
    if (!room) {
      log::Warning("room server: message {} from {} who has no room; dropped", id, s->playerId);
      return;
    }
    Player& me = *room->Find(s->playerId);
    const bool owner = room->owner == s->playerId;
    switch (id) {
    case C2S_LeaveRoom: return Leave(*room, s);
    case C2S_RemovePlayer: {
      std::string target;
      if (!owner) return Refuse(s, "a kick by a player who is not the owner");
      if (!GetString(j, "PlayerId", target, kMaxName) || target == s->playerId || !room->Find(target))
        return Refuse(s, "a kick of a player not in the room");
      Json out = Json::object();
      out["RemovePlayerId"] = target;
      std::shared_ptr<Session> kicked = room->Find(target)->session.lock();
      std::erase_if(room->players, [&](const Player& p) { return p.id == target; });
      out["RoomInfo"] = RoomJson(*room);
      const std::string text = json::Dump(out);
      ToPlayers(*room, S2C_RemovePlayer, text);
      if (kicked) {
        SendFrame(kicked, S2C_RemovePlayer, text);
        kicked->roomId.clear();
      }
      return;
    }
    case C2S_DismissRoom: {
      if (!owner) return Refuse(s, "a dismissal by a player who is not the owner");
      for (const Player& p : room->players)
        if (p.id != s->playerId && p.online()) return Refuse(s, "a dismissal while others are online");
      Json out = Json::object();
      out["RoomInfo"] = RoomJson(*room);
      ToPlayers(*room, S2C_OnDismissRoom, json::Dump(out));
      for (Player& p : room->players)
        if (auto ps = p.session.lock()) ps->roomId.clear();
      rooms.erase(room->id);
      return;
    }
    case C2S_InitRoomSetting: {
      if (!owner) return Refuse(s, "room settings from a player who is not the owner");
      bool isPrivate = room->isPrivate;
      std::int32_t password = 0, maxPlayers = room->maxPlayers;
      std::string props;
      if (!GetBool(j, "IsPrivate", isPrivate) || !GetI32(j, "Password", password) ||
          !GetI32(j, "MaxPlayers", maxPlayers) || !GetString(j, "CustomProperties", props, kMaxTextField) ||
          !IsSettingsText(props) || maxPlayers < 2 || maxPlayers > 12 ||
          maxPlayers < static_cast<std::int32_t>(room->players.size()))
        return Refuse(s, "malformed room settings");
      room->isPrivate = isPrivate;
      room->maxPlayers = maxPlayers;
      room->customProperties = props;
      return RoomChanged(*room);
    }
    case C2S_ChangeRoomProperty: {
      if (!owner) return Refuse(s, "a room change by a player who is not the owner");
      std::string newOwner = room->owner, props = room->customProperties;
      if (!GetString(j, "Owner", newOwner, kMaxName) || !GetString(j, "CustomProperties", props, kMaxTextField) ||
          !IsSettingsText(props) || !room->Find(newOwner))
        return Refuse(s, "a malformed room change");
      room->owner = newOwner;
      room->customProperties = props;
      return RoomChanged(*room);
    }
    case C2S_ChangeCustomPlayerStatus: {
      std::uint64_t status = 0;
      if (!GetU64(j, "CustomPlayerStatus", status)) return Refuse(s, "malformed status flags");
      me.customPlayerStatus = status;
      Json out = Json::object();
      out["ChangePlayerId"] = me.id;
      out["CustomPlayerStatus"] = status;
      return ToPlayers(*room, S2C_OnChangeCustomPlayerStatus, json::Dump(out));
    }
    case C2S_ChangePlayerProfile: {
      std::string profile;
      if (!GetString(j, "CustomProfile", profile, kMaxTextField)) return Refuse(s, "a malformed profile");
      me.customProfile = profile;
      Json out = Json::object();
      out["ChangePlayerId"] = me.id;
      out["CustomProfile"] = profile;
      return ToPlayers(*room, S2C_OnChangePlayerProfile, json::Dump(out));
    }
    case C2S_Chat: {
      std::string chat;
      if (!GetString(j, "ChatMsg", chat, kMaxChat)) return Refuse(s, "a malformed chat line");
      Json out = Json::object();
      out["ChatMsg"] = chat;
      out["SendPlayerId"] = me.id;
      return ToPlayers(*room, S2C_OtherPlayerChat, json::Dump(out), me.id);
    }
    case C2S_SyncOwnerTimer: {
      double timer = 0;
      if (!owner) return Refuse(s, "an owner timer from a player who is not the owner");
      if (!GetFloat(j, "OwnerTimer", timer)) return Refuse(s, "a malformed owner timer");
      Json out = Json::object();
      out["OwnerTimer"] = timer;
      out["SendPlayerId"] = me.id;
      return ToPlayers(*room, S2C_OtherPlayerSyncTimer, json::Dump(out), me.id);
    }
    case C2S_Ready: {
      bool ready = false;
      if (!GetBool(j, "IsReady", ready)) return Refuse(s, "a malformed ready flag");
      Json out = Json::object();
      out["PlayerId"] = me.id;
      out["IsReady"] = ready;
      return ToPlayers(*room, S2C_SyncReady, json::Dump(out));
    }
    case C2S_GameMsg: {
      commands.push_back({room->id, me.id, payload});
      if (j.is_object() && j.value("cmd", std::string()) == "GCS") SendFrame(s, S2C_GameMsg, CurrentState(*room));
      return;
    }
    default: log::Warning("room server: unknown message {} from {}; dropped", id, s->playerId);
    }
  }

  std::string CurrentState(const Room& room) {
    if (!room.gameState.empty()) return room.gameState;
    Json j = Json::object(); // the waiting stage, until a game-state record has been pushed
    j["Version"] = kProtocolVersion;
    j["Stage"] = 0;
    j["StartServerUTC"] = room.createdMs;
    j["CurrentServerUTC"] = NowMs();
    j["TotalTickTime"] = 0;
    return json::Dump(j);
  }

  void RoomChanged(Room& room) {
    Json out = Json::object();
    out["RoomInfo"] = RoomJson(room);
    ToPlayers(room, S2C_OnChangeRoom, json::Dump(out));
  }

  void Approve(const std::shared_ptr<Session>& s, const Json& j) {
    std::string playerId, token, profile, zeltId, name, roomId;
    std::int32_t version = 0;
    std::uint64_t status = 0;
    if (!GetString(j, "PlayerId", playerId, kMaxName) || !GetString(j, "AToken", token, kMaxTextField) ||
        !GetString(j, "CustomProfile", profile, kMaxTextField) || !GetString(j, "ZeltId", zeltId, kMaxName) ||
        !GetString(j, "Nm", name, kMaxName) || !GetString(j, "RoomId", roomId, kMaxName) ||
        !GetI32(j, "version", version) || !GetU64(j, "CustomPlayerStatus", status) || playerId.empty()) {
      log::Warning("room server: malformed approval; closing");
      return CloseSession(s, false);
    }
    if (!verifier || !verifier(playerId, token)) {
      log::Warning("room server: approval of {} refused: the token was not issued by this backend", playerId);
      Notice(s, "身份校验失败");
      return CloseAfterWrites(s);
    }
    if (version != kProtocolVersion) {
      log::Warning("room server: approval of {} with protocol version {} refused", playerId, version);
      Notice(s, "游戏版本过旧，请更新");
      return CloseAfterWrites(s);
    }
    // Rooms key players by store user id; a store id stays with the verified player who first claimed it.
    const std::string key = zeltId.empty() ? playerId : zeltId;
    auto [claim, inserted] = identityOwner.emplace(key, playerId);
    if (!inserted && claim->second != playerId) {
      log::Warning("room server: store id {} is held by another player; approval refused", key);
      Notice(s, "身份校验失败");
      return CloseAfterWrites(s);
    }
    s->approved = true;
    s->playerId = key;
    Room& room = PlaceFor(key, roomId);
    s->roomId = room.id;
    Player* seat = room.Find(key);
    const bool returning = seat != nullptr;
    if (!seat) {
      if (static_cast<std::int32_t>(room.players.size()) >= room.maxPlayers) {
        Notice(s, "房间已满");
        return CloseAfterWrites(s);
      }
      room.players.push_back(Player{key, name, status, profile, {}});
      seat = &room.players.back();
      if (room.owner.empty()) room.owner = key;
    } else {
      seat->name = name;
      seat->customProfile = profile;
    }
    std::shared_ptr<Session> previous = seat->session.lock();
    seat->session = s;
    if (previous && previous != s) CloseSession(previous, false); // the old connection of a reconnect
    Json join = Json::object();
    join["JoinPlayerId"] = key;
    join["RoomInfo"] = RoomJson(room);
    const std::string text = json::Dump(join);
    SendFrame(s, S2C_JoinRoom, text);
    if (returning) {
      Json state = Json::object();
      state["PlayerId"] = key;
      state["NetState"] = 1;
      ToPlayers(room, S2C_OnChangePlayerNetState, json::Dump(state), key);
    } else {
      ToPlayers(room, S2C_OtherPlayerJoinRoom, text, key);
    }
    log::Info("room server: {} {} room {}", key, returning ? "returned to" : "joined", room.id);
  }

  void Leave(Room& room, const std::shared_ptr<Session>& s) {
    const std::string who = s->playerId;
    std::erase_if(room.players, [&](const Player& p) { return p.id == who; });
    s->roomId.clear();
    if (room.owner == who) room.owner = room.players.empty() ? std::string() : room.players.front().id;
    Json out = Json::object();
    out["LeavePlayerId"] = who;
    out["RoomInfo"] = RoomJson(room);
    const std::string text = json::Dump(out);
    SendFrame(s, S2C_OnLeaveRoom, text);
    ToPlayers(room, S2C_OtherPlayerLeaveRoom, text);
    if (room.players.empty()) rooms.erase(room.id);
  }

  void CloseAfterWrites(const std::shared_ptr<Session>& s) {
    s->approved = false;
    // Let the queued notice leave, then close; a peer that does not read is closed by the idle timer.
    asio::post(io, [this, s] {
      if (!s->writing && s->writes.empty()) return CloseSession(s, false);
      auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
      timer->async_wait([this, s, timer](std::error_code) { CloseSession(s, false); });
    });
  }

  // Ends a connection; `announce` tells the room that its player went offline.
  void CloseSession(const std::shared_ptr<Session>& s, bool announce) {
    if (s->closed) return;
    s->closed = true;
    std::error_code ignored;
    s->idle.cancel();
    s->socket.shutdown(tcp::socket::shutdown_both, ignored);
    s->socket.close(ignored);
    sessions.erase(s);
    auto it = rooms.find(s->roomId);
    if (it == rooms.end()) return;
    Player* p = it->second.Find(s->playerId);
    if (!p || (p->session.lock() && p->session.lock() != s)) return;
    p->session.reset();
    if (!announce) return;
    Json state = Json::object();
    state["PlayerId"] = s->playerId;
    state["NetState"] = 0;
    ToPlayers(it->second, S2C_OnChangePlayerNetState, json::Dump(state), s->playerId);
  }

  // Writes the pieces one after another, each a little after the previous, so that the peer reads them apart.
  void WritePieces(const std::shared_ptr<Session>& s, std::shared_ptr<std::deque<std::vector<std::uint8_t>>> pieces,
                   std::shared_ptr<asio::steady_timer> timer) {
    if (pieces->empty() || s->closed) return;
    Write(s, std::move(pieces->front()));
    pieces->pop_front();
    if (pieces->empty()) return;
    timer->expires_after(std::chrono::milliseconds(30));
    timer->async_wait([this, s, pieces, timer](std::error_code ec) {
      if (!ec) WritePieces(s, pieces, timer);
    });
  }

  std::shared_ptr<Session> SessionOf(const std::string& playerId) {
    for (const auto& s : sessions)
      if (s->approved && s->playerId == playerId) return s;
    return nullptr;
  }

  static RoomSnapshot Snapshot(const Room& r) {
    RoomSnapshot out{r.id, r.owner, r.maxPlayers, r.isPrivate, r.customProperties, {}};
    for (const Player& p : r.players) out.players.push_back({p.id, p.name, p.customPlayerStatus, p.customProfile, p.online()});
    return out;
  }
};

RoomServer::RoomServer(RoomServerOptions options, ApprovalVerifier verifier)
    : state_(std::make_unique<State>(std::move(options), std::move(verifier))) {}

RoomServer::~RoomServer() { Stop(); }

void RoomServer::Start() {
  if (state_->thread.joinable()) return;
  state_->io.restart();
  try {
    state_->Listen(state_->options.port);
  } catch (const std::system_error& e) {
    state_->acceptor.reset();
    throw std::runtime_error(fmt::format("room server: cannot listen on {}:{}: {}", state_->options.host,
                                         state_->options.port, e.what()));
  }
  state_->guard.emplace(asio::make_work_guard(state_->io));
  state_->thread = std::thread([this] { state_->io.run(); });
  log::Info("room server: listening on {}:{}", state_->options.host, state_->port);
}

void RoomServer::Stop() {
  if (!state_->thread.joinable()) return;
  state_->Run([this] {
    std::error_code ignored;
    if (state_->acceptor) state_->acceptor->close(ignored);
    auto sessions = state_->sessions;
    for (const auto& s : sessions) state_->CloseSession(s, false);
  });
  state_->guard.reset();
  state_->io.stop();
  state_->thread.join();
  state_->acceptor.reset();
}

std::uint16_t RoomServer::Port() const { return state_->port; }

void RoomServer::ReserveSeat(const std::string& playerId, const std::string& roomId) {
  state_->Run([&] { state_->reservations[playerId] = roomId; });
}

std::vector<RoomServer::GameCommand> RoomServer::GameCommands() const {
  return state_->Run([&] { return state_->commands; });
}

bool RoomServer::PushGameState(const std::string& roomId, const std::string& json) {
  return state_->Run([&] {
    auto it = state_->rooms.find(roomId);
    if (it == state_->rooms.end() || json.size() > kMaxPayload) return false;
    it->second.gameState = json;
    state_->ToPlayers(it->second, S2C_GameMsg, json);
    return true;
  });
}

std::optional<RoomServer::RoomSnapshot> RoomServer::FindRoom(const std::string& roomId) const {
  return state_->Run([&]() -> std::optional<RoomSnapshot> {
    auto it = state_->rooms.find(roomId);
    if (it == state_->rooms.end()) return std::nullopt;
    return State::Snapshot(it->second);
  });
}

std::optional<RoomServer::RoomSnapshot> RoomServer::RoomOfPlayer(const std::string& playerId) const {
  return state_->Run([&]() -> std::optional<RoomSnapshot> {
    for (auto& [id, room] : state_->rooms)
      if (room.Find(playerId)) return State::Snapshot(room);
    return std::nullopt;
  });
}

bool RoomServer::SendToPlayer(const std::string& playerId, std::uint32_t msgId, const std::string& payload) {
  return state_->Run([&] {
    auto s = state_->SessionOf(playerId);
    return s && state_->SendFrame(s, msgId, payload);
  });
}

bool RoomServer::SendRawToPlayer(const std::string& playerId, std::vector<std::uint8_t> bytes,
                                 std::vector<std::size_t> pieces) {
  return state_->Run([&] {
    auto s = state_->SessionOf(playerId);
    if (!s) return false;
    std::vector<std::vector<std::uint8_t>> parts;
    std::size_t at = 0;
    for (std::size_t size : pieces) {
      if (at + size > bytes.size()) break;
      parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      at += size;
    }
    if (at < bytes.size()) parts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    state_->WritePieces(s, std::make_shared<std::deque<std::vector<std::uint8_t>>>(parts.begin(), parts.end()),
                        std::make_shared<asio::steady_timer>(state_->io));
    return true;
  });
}

void RoomServer::SetAnswerHeartbeats(bool answer) {
  state_->Run([&] { state_->answerHeartbeats = answer; });
}

void RoomServer::SetRefusingConnections(bool refusing) {
  state_->Run([&] {
    std::error_code ignored;
    if (refusing) {
      if (state_->acceptor) state_->acceptor->close(ignored);
      state_->acceptor.reset();
    } else if (!state_->acceptor) {
      state_->Listen(state_->port);
    }
  });
}

bool RoomServer::DropPlayerConnection(const std::string& playerId) {
  return state_->Run([&] {
    auto s = state_->SessionOf(playerId);
    if (!s) return false;
    state_->CloseSession(s, true);
    return true;
  });
}

std::size_t RoomServer::ConnectionCount() const {
  return state_->Run([&] { return state_->sessions.size(); });
}

} // namespace qb::devserver
