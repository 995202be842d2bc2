// The network manager: room operations over the room-server client and the room cloud functions, the events, the
// look-ups and the server clock.
#include "room/NetworkManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "room/C2SMessages.h"
#include "room/GetCurrentStage.h"
#include "room/NetClient.h"
#include "room/NetUtil.h"
#include "shell/OverlayToken.h"
#include "shell/DrawGameSettings.h"
#include "shell/IErrorHandler.h"
#include "shell/UtilExtensions.h"

#include <cmath>

namespace qb {

namespace {

// Missing settings count as "no local server", so the room operations then take their cloud path.
bool UseLocalServer() {
  DrawGameSettings* settings = DrawGameSettings::Setting();
  return settings && settings->UseLocalServer();
}

bool IsValid(IErrorHandler* handler) { return handler && handler->IsValid(); }

// Polls a cloud call once per frame until it has completed or been cancelled; a faulted or cancelled call is
// logged and gives none.
template <class T> Task<std::optional<T>> WaitForCloud(Async<T> call) {
  // The await yields only the status; the result or the error is read from `call` afterwards, once
  // the status tells which of them applies.
  const AsyncStatus status = co_await call;
  if (status == AsyncStatus::Faulted) {
    log::Error(" IsFaulted:{}   Exception:{}", true, call.Error());
    co_return std::nullopt;
  }
  if (status == AsyncStatus::Canceled) {
    log::Error("    canceled:{}   ", true);
    co_return std::nullopt;
  }
  co_return call.Result();
}

// The same for a cloud function's task: a thrown failure is logged and gives none.
template <class T> Task<std::optional<T>> WaitForCloud(Task<T> call) {
  // A task reports failure by throwing out of the co_await, so the await itself sits inside the
  // try. Only exceptions derived from std::exception become an empty result; others pass on to the
  // caller.
  try {
    co_return co_await std::move(call);
  } catch (const std::exception& e) {
    log::Error(" IsFaulted:{}   Exception:{}", true, e.what());
  }
  co_return std::nullopt;
}

Routine ReportFailure(IErrorHandler* errorHandler, std::string message, std::string_view operation) {
  if (!IsValid(errorHandler)) {
    log::Error("[{}] 没有传入有效的错误处理机制", operation);
    co_return;
  }
  // The display routine writes through this pointer while it is awaited. The object lives in this
  // coroutine's frame, which stays alive until that routine ends. The outcome is not read, so no
  // retry starts from here.
  OutResult result;
  co_await errorHandler->DisplayErrorToUser(IErrorHandler::kNoErrorCode, std::move(message),
                                            ErrorConsequence::CanRetryManually, &result);
}

// The settings the owner's first connection sends to a fresh room.
void StoreCreateRoomSetting(bool isPrivate, std::int32_t password, std::int32_t maxPlayers,
                            const std::string& customProperties) {
  C2SInitRoomSetting setting;
  setting.IsPrivate = isPrivate;
  setting.Password = password;
  setting.MaxPlayers = maxPlayers;
  setting.CustomProperties = customProperties;
  // The whole record is replaced, so nothing set for an earlier room carries over into the next
  // creation.
  RoomV3::CreateRoomSetting = setting;
}

// Drops the old room locally and connects to the new room's server.
void ConnectToRoom(const std::string& ip, std::int32_t port) {
  // The teardown has to come before the new connection: LeaveRoomV3 ends with ActiveClose and
  // empties the send queue, which would hit the new connection if it ran later. The result of the
  // connect call is discarded, so callers know only that a connection was requested, not that the
  // room was joined.
  NetworkManager::LeaveRoomV3();
  if (!NetClient::Instance) {
    log::Error("NetworkManager: no room-server client to connect with");
    return;
  }
  NetClient::Instance->StopReconnect();
  (void)NetClient::Instance->Connect2RoomServer(ip, port);
}

// Callers often pass a view of a temporary, such as `chat.ToBytes()`, which lives only until this
// call returns.
void Send(MsgId msgId, std::span<const std::uint8_t> payload) {
  if (!NetClient::Instance) {
    log::Error("NetworkManager: no room-server client; {} not sent", MsgIdName(msgId));
    return;
  }
  NetClient::Instance->Send(msgId, payload);
}

// SendToServerV3 on the instance, waited for; without the instance, logged and skipped.
Task<void> SendLater(MsgId msgId, std::shared_ptr<const IC2SMsg> msg) {
  if (!NetworkManager::instance) {
    log::Error("NetworkManager: not initialised; {} not sent", MsgIdName(msgId));
    co_return;
  }
  co_await NetworkManager::instance->SendToServerV3(msgId, std::move(msg));
}

} // namespace

NetworkManager::~NetworkManager() = default;

void NetworkManager::OnDestroy() {
  // Only the registered manager clears the pointer, so destroying another component of this type
  // leaves the live one reachable. Once cleared, Initialize can create a new manager.
  if (instance == this) instance = nullptr;
}

Routine NetworkManager::Initialize(std::string, std::string, std::string, std::string, IErrorHandler*,
                                   std::function<void()>) {
  if (!instance) {
    GameObject& object = Engine::Current().CreateObject("NetworkManager");
    DontDestroyOnLoad(object);
    instance = &object.AddComponent<NetworkManager>();
  }
  // The hook is installed on each call, also when the manager exists already. It lets TcbUtil
  // store the creation settings in the same place as the local-server path.
  TcbUtil::storeCreateRoomSetting = StoreCreateRoomSetting;
  co_return;
}

Routine NetworkManager::CreateRoom(std::string, const UserProperties*, UserSharedBooleanMask, std::string, std::string,
                                   std::uint32_t maxPlayer, bool isPrivate, DrawGameRoomCustomProperties properties,
                                   IErrorHandler* errorHandler, std::function<void()> onSucceed, OverlayToken* busy) {
  if (UseLocalServer()) {
    LeaveRoomV3();
    if (NetClient::Instance) NetClient::Instance->StopReconnect();
    const DrawGameSettings* settings = DrawGameSettings::Setting();
    // The settings must be stored before ConnectToRoom, because the owner's first connection sends
    // them. The player limit is capped before the cast: 4294967295 becomes 2147483647 rather than
    // -1.
    StoreCreateRoomSetting(isPrivate, settings ? settings->roomPassword : 0,
                           static_cast<std::int32_t>(std::min<std::uint32_t>(maxPlayer, INT32_MAX)), properties.ToText());
    ConnectToRoom("", 0);
    // This runs as soon as the connection has been requested; the confirmed join arrives later and
    // is what fills `roomV3`.
    if (onSucceed) onSucceed();
    co_return;
  }
  // The call is made into a variable first: a conditional expression inside co_await miscompiles on GCC 12.
  std::optional<CreateRoomResponse> reply;
  if (roomCloud.CreateRoom) {
    Task<std::optional<CreateRoomResponse>> wait = WaitForCloud(roomCloud.CreateRoom(maxPlayer, isPrivate, properties));
    reply = co_await std::move(wait);
  } else {
    Task<std::optional<CreateRoomResponse>> wait = WaitForCloud(TcbUtil::CreateRoom(maxPlayer, isPrivate, properties.ToText()));
    reply = co_await std::move(wait);
  }
  std::string message;
  // Two failures are told apart below: no reply means the call itself failed and gets a fixed
  // text, while a reply without `suc` brings the server's own message for the player.
  if (reply && reply->suc) {
    log::Info("创建房间成功 ip:{}  port:{}", reply->ip, reply->port);
    ConnectToRoom(reply->ip, reply->port);
    if (onSucceed) onSucceed();
    co_return;
  }
  if (reply) {
    log::Error("创建房间失败2 ~");
    message = reply->msg;
  } else {
    log::Error("创建房间失败1 ~");
    message = "创建房间失败，请重试";
  }
  // The caller's busy-circle request is released on every failure, also without a handler to show it: a kept
  // circle would hold the player's input.
  if (busy) busy->Release();
  co_await ReportFailure(errorHandler, std::move(message), "CreateRoom");
}

Routine NetworkManager::JoinRoom(std::string, const UserProperties*, UserSharedBooleanMask, std::string roomID,
                                 IErrorHandler* errorHandler, std::function<void()> onSucceed, std::string host,
                                 std::int32_t port) {
  std::shared_ptr<RoomV3> current;
  // A player already in a room stays there, whichever room was asked for, and neither the callback
  // nor the error handler is used.
  if (TryGetCurrentRoomV3(current)) co_return;
  if (UseLocalServer()) {
    ConnectToRoom("", 0);
    if (onSucceed) onSucceed();
    co_return;
  }
  // A known address skips the search, for instance the host and port that GetMyPreviousRoom found.
  // Both parts are needed: a host with port 0 still goes through the search by `roomID`.
  if (!host.empty() && port != 0) {
    ConnectToRoom(host, port);
    if (onSucceed) onSucceed();
    co_return;
  }
  std::optional<SearchRoomResponse> reply;
  if (roomCloud.SearchRoom) {
    Task<std::optional<SearchRoomResponse>> wait = WaitForCloud(roomCloud.SearchRoom(roomID));
    reply = co_await std::move(wait);
  } else {
    Task<std::optional<SearchRoomResponse>> wait = WaitForCloud(TcbUtil::SearchRoom(roomID));
    reply = co_await std::move(wait);
  }
  if (reply && reply->suc) {
    ConnectToRoom(reply->ip, reply->port);
    if (onSucceed) onSucceed();
    co_return;
  }
  // The `+` binds tighter than the conditional, so the room number is added only to the local
  // text. Without a reply for room "123456" the player reads "没有找到房间123456，请重试"; a reply's message
  // is used unchanged.
  std::string message = reply ? reply->msg : "没有找到房间" + roomID + "，请重试";
  co_await ReportFailure(errorHandler, std::move(message), "JoinRoom");
}

Routine NetworkManager::LeaveRoom(IErrorHandler*, std::function<void()>) {
  // This shared pointer keeps the room alive through the onLeavingRoom subscribers, one of which
  // may reset `roomV3`; the owner is still read from it afterwards.
  std::shared_ptr<RoomV3> room;
  if (!TryGetCurrentRoomV3(room)) co_return;
  bool otherOnline = false;
  for (const auto& player : room->RoomInfo->playerList) {
    // Another player counts only when both state tests pass, and the player's own entry never
    // counts.
    if (player->relayNetworkState != 2 && player->commonNetworkState != 0 && !IsMeV3(player->id)) {
      otherOnline = true;
      break;
    }
  }
  onLeavingRoom.Raise();
  std::shared_ptr<const IC2SMsg> request;
  MsgId id = MsgId::C2S_LeaveRoom;
  // The room is dismissed only when its owner leaves and no other player counted as online. An
  // owner with one such player left sends a plain leave, and so does a player who is not the
  // owner. Neither branch resets `roomV3` or closes the connection here.
  if (!otherOnline && IsMeV3(room->RoomInfo->owner)) {
    id = MsgId::C2S_DismissRoom;
    request = std::make_shared<C2SDismissRoom>();
  } else {
    request = std::make_shared<C2SLeaveRoom>();
  }
  co_await SendLater(id, std::move(request));
}

Routine NetworkManager::KickOutRoom(std::string playerID, IErrorHandler*, std::function<void()> onSucceed) {
  std::shared_ptr<RoomV3> room;
  if (TryGetCurrentRoomV3(room)) {
    auto msg = std::make_shared<C2SRemovePlayer>();
    msg->PlayerId = playerID;
    co_await SendLater(MsgId::C2S_RemovePlayer, std::move(msg));
  }
  // The callback also runs when there is no current room, and otherwise after the request was
  // handed over; it does not prove that the player was removed.
  if (onSucceed) onSucceed();
}

Routine NetworkManager::ChangeRoomProperties(std::string, std::optional<std::string> ownerID, std::optional<bool>,
                                             std::optional<bool>,
                                             std::optional<DrawGameRoomCustomProperties> customProperties, bool,
                                             IErrorHandler*, std::function<void()>) {
  std::shared_ptr<RoomV3> room;
  if (!TryGetCurrentRoomV3(room)) co_return;
  auto msg = std::make_shared<C2SChangeRoomProperty>();
  // The message carries both fields, so an omitted argument is filled with the room's present
  // value. Changing only the owner, for example, sends the current custom properties again instead
  // of an empty text.
  msg->Owner = ownerID ? *ownerID : room->RoomInfo->owner;
  msg->CustomProperties = customProperties ? customProperties->ToText() : room->RoomInfo->customProperties;
  co_await SendLater(MsgId::C2S_ChangeRoomProperty, std::move(msg));
}

Routine NetworkManager::ChangePlayerProperties(UserSharedBooleanMask playerData, bool, IErrorHandler*,
                                               std::function<void()>) {
  auto msg = std::make_shared<C2SChangeCustomPlayerStatus>();
  // The mask travels as one complete value, so a caller changing a single flag must pass the other
  // flags along with it.
  msg->CustomPlayerStatus = static_cast<std::uint64_t>(playerData);
  co_await SendLater(MsgId::C2S_ChangeCustomPlayerStatus, std::move(msg));
}

Routine NetworkManager::ChangePlayerIconPath(std::string iconPath, bool, IErrorHandler*, std::function<void()>) {
  auto msg = std::make_shared<C2SChangePlayerProfile>();
  // TryGetPlayerZeltID reads a player's `customProfile` as UserProperties JSON, so despite the
  // parameter's name the text should have that form for the look-up to succeed.
  msg->CustomProfile = std::move(iconPath);
  co_await SendLater(MsgId::C2S_ChangePlayerProfile, std::move(msg));
}

Routine NetworkManager::GetMyPreviousRoom(
    std::function<void(std::shared_ptr<RoomRecord> room, std::string ip, std::int32_t port)> onResult) {
  // The record is read before the wait, so a change to it during that frame does not affect the
  // answer.
  const std::string text = NetClient::GetRejoinInfo();
  co_await WaitForNextFrame{};
  std::vector<std::string> fields;
  // Splits at each bar and keeps empty fields, so "a||b" gives "a", "" and "b". An empty text
  // gives one empty field, which the checks below turn into "no room".
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::int32_t port = 0;
  // The number must fill the whole field: "7000" passes, while "7000x", an empty field or a value
  // too large for 32 bits does not. The field count is tested first because the lambda reads
  // `fields[2]`.
  const bool portIsNumber = fields.size() >= 3 && [&] {
    const std::string& p = fields[2];
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    return !p.empty() && ec == std::errc() && end == p.data() + p.size();
  }();
  // With "R1|host|7000|11" the callback gets a room with id "R1", "host" and 7000. The fourth
  // field must be exactly "11"; further fields are ignored.
  if (!text.empty() && fields.size() >= 4 && fields[3] == "11" && portIsNumber) {
    auto room = std::make_shared<RoomRecord>();
    room->id = fields[0];
    if (onResult) onResult(room, fields[1], port);
    co_return;
  }
  if (onResult) onResult(nullptr, "", 0);
}

Routine NetworkManager::AskStillInRoom(std::function<void(RoomPresence)> onResult) {
  std::shared_ptr<RoomV3> room;
  NetClient* client = NetClient::Instance;
  if (!TryGetCurrentRoomV3(room) || !client || !client->IsReady()) {
    if (onResult) onResult(RoomPresence::NoAnswer);
    co_return;
  }
  const std::string roomId = room->RoomInfo->id;
  // The flag is shared between the handler and this routine, so the handler never refers to the
  // coroutine's own frame. The room id is copied for a similar reason: the current room may change
  // during the wait.
  auto sawState = std::make_shared<bool>(false);
  // The subscription stands before the question goes out, so the answer cannot slip past
  // unnoticed.
  const Connection watch = onMessageFromServer.Connect([roomId, sawState](const ServerMessageEvent& e) {
    if (e.roomId == roomId) *sawState = true;
  });
  const std::string question = NetworkCommand::GetCurrentStage::GetV3();
  client->Send(MsgId::C2S_GameMsg, AsBytes(question));
  const std::uint64_t connection = client->ConnectionNumber();
  // The heartbeat must follow the question on the same connection, since the verdict rests on
  // which answer arrives first. Its number and the connection's number are kept to recognise that
  // answer later.
  const std::uint64_t heartbeat = client->SendHeartbeat();
  const double until = NetClient::Now() + NetClient::HeartbeatTimeout;
  RoomPresence presence = RoomPresence::NoAnswer;
  for (;;) {
    co_await WaitForNextFrame{};
    // The client is fetched again after each frame because it may have gone or been replaced while
    // this routine was suspended.
    client = NetClient::Instance;
    // The game state is tested before the heartbeat because both answers can arrive within one
    // frame. With the tests swapped, a seated player would then be reported as NotIn.
    if (*sawState) {
      presence = RoomPresence::StillIn;
      break;
    }
    // A changed connection ends the wait before the heartbeat count is looked at, as a count from
    // another connection says nothing about this question.
    if (!client || client->ConnectionNumber() != connection || !client->IsReady() || NetClient::Now() >= until) break;
    // With heartbeat 12 sent, a count of 11 keeps waiting, while 12 or more means the server got
    // past the question without sending the state.
    if (client->HeartbeatsAnswered() >= heartbeat) {
      presence = RoomPresence::NotIn;
      break;
    }
  }
  NetUtil::Log("AskStillInRoom {}: {}", roomId,
               presence == RoomPresence::StillIn ? "still in"
               : presence == RoomPresence::NotIn ? "not in"
                                                 : "no answer");
  if (onResult) onResult(presence);
}

void NetworkManager::AppendRoomList(const std::vector<std::string>& values, std::vector<RoomCellInfo>& roomList) {
  for (const std::string& value : values) {
    std::optional<RoomCellInfo> cell = RoomCellInfo::Parse(value);
    if (!cell) continue;
    bool listed = false;
    // The scan covers earlier pages as well as entries just added from this reply, so a room that
    // moves between pages or appears twice is listed once, with its first entry kept.
    for (const RoomCellInfo& existing : roomList) listed = listed || existing.roomId == cell->roomId;
    if (!listed) roomList.push_back(std::move(*cell));
  }
}

// `roomList` is a reference used after the cloud call has been awaited, so the caller must keep
// the list alive until this routine ends.
Routine NetworkManager::GetAllRoomsV3(std::int32_t cursor, std::vector<RoomCellInfo>& roomList,
                                      std::function<void(std::int32_t nextCursor)> cb) {
  std::optional<RoomListResponse> reply;
  if (roomCloud.RoomList) {
    Task<std::optional<RoomListResponse>> wait = WaitForCloud(roomCloud.RoomList(cursor));
    reply = co_await std::move(wait);
  } else {
    Task<std::optional<RoomListResponse>> wait = WaitForCloud(TcbUtil::RoomList(cursor));
    reply = co_await std::move(wait);
  }
  // On failure the list stays as it was and `cb` is not called, so a caller that pages through the
  // rooms gets no next cursor.
  if (!reply || !reply->suc) {
    log::Warning("GetAllRoomsV3: the room list could not be fetched");
    co_return;
  }
  std::vector<std::string> values;
  values.reserve(reply->rooms.size());
  for (const auto& [key, value] : reply->rooms) values.push_back(value);
  AppendRoomList(values, roomList);
  if (cb) cb(reply->nextCursor);
}

void NetworkManager::LeaveRoomV3() {
  // The room goes first, and also without a client, so the look-ups already report no current room
  // while the connection is being closed.
  roomV3.reset();
  NetClient* client = NetClient::Instance;
  if (!client) return;
  client->ClearCache();
  client->ClearSendQueue();
  NetClient::DeleteRejoinInfo();
  client->ActiveClose();
}

Routine NetworkManager::SendToServerV3(MsgId msgId, std::shared_ptr<const IC2SMsg> msg) {
  co_await WaitForNextFrame{};
  // The shared pointer keeps the message alive over the frame, and its bytes are built only now: a
  // field changed after the call would still be sent. A null message sends nothing.
  if (msg) Send(msgId, msg->ToBytes());
}

// The bytes are owned by the coroutine's frame, so this overload sends exactly what was passed,
// whatever the caller does with its own buffer meanwhile.
Routine NetworkManager::SendToServerV3(MsgId msgId, std::vector<std::uint8_t> data) {
  co_await WaitForNextFrame{};
  Send(msgId, data);
}

void NetworkManager::SendGameCommand(std::string_view payload) { Send(MsgId::C2S_GameMsg, AsBytes(payload)); }

void NetworkManager::SendChat(const std::string& message) {
  C2SChat chat;
  chat.ChatMsg = message;
  Send(MsgId::C2S_Chat, chat.ToBytes());
}

void NetworkManager::SendMessageToOthers(const PlayerMessageJson& json) {
  C2SSyncOwnerTimer timer;
  // Of the whole message only the owner's timer is sent; other fields set by the caller do not
  // reach the server.
  timer.OwnerTimer = json.ownerTimer;
  Send(MsgId::C2S_SyncOwnerTimer, timer.ToBytes());
}

void NetworkManager::TriggerOnReceiveDataFromOtherPlayerV3(const PlayerMessageEvent& e) {
  // Without subscribers the JSON is not decoded at all, so a malformed text is not logged then
  // either.
  if (onMessageFromOtherPlayer.Empty()) return;
  // The try also covers the subscribers, so a failing one cannot throw into the code that delivers
  // the message.
  try {
    PlayerMessageJson message;
    std::string error;
    if (!json::FromText(e.msg, message, error)) {
      log::Error("PlayerMessageJson 无法解析: {}", error);
      return;
    }
    onMessageFromOtherPlayer.Raise(e, message);
  } catch (const std::exception& ex) {
    log::Error("onMessageFromOtherPlayer: a subscriber failed: {}", ex.what());
  }
}

bool NetworkManager::TryGetCurrentRoomV3(std::shared_ptr<RoomV3>& room) {
  // On false `room` is left untouched, unlike in TryGetCurrentRoom, which empties it; a reused
  // pointer may therefore still hold an earlier room. A holder whose room has an empty id does not
  // count as a current room.
  if (!roomV3 || !roomV3->RoomInfo || roomV3->RoomInfo->id.empty()) return false;
  room = roomV3;
  return true;
}

bool NetworkManager::TryGetCurrentRoom(std::shared_ptr<RoomRecord>& room) {
  std::shared_ptr<RoomV3> holder;
  if (!TryGetCurrentRoomV3(holder)) {
    room.reset();
    return false;
  }
  // The caller shares the live record rather than a copy. It stays valid after `roomV3` is
  // replaced, but then describes the former room.
  room = holder->RoomInfo;
  return true;
}

namespace {
// The held room's record, whether or not its id is empty.
RoomRecord* HeldRoom() { return NetworkManager::roomV3 ? NetworkManager::roomV3->RoomInfo.get() : nullptr; }

std::shared_ptr<RoomPlayerRecord> FindIn(const RoomRecord* room, const std::string& playerID) {
  if (!room) return nullptr;
  for (const auto& player : room->playerList)
    if (player->id == playerID) return player;
  return nullptr;
}
} // namespace

bool NetworkManager::TryFindPlayerInfo(const std::string& playerID, std::shared_ptr<RoomPlayerRecord>& info) {
  // A miss clears `info`. This look-up goes through HeldRoom, so it works even while the room's id
  // is empty, when TryGetCurrentRoomV3 still refuses.
  info = FindIn(HeldRoom(), playerID);
  return info != nullptr;
}

bool NetworkManager::IsMeV3(const std::string& playerId) { return playerId == TcbData::myPlayerData.ZeltId; }

bool NetworkManager::TryGetMyPlayerInfo(std::shared_ptr<RoomPlayerRecord>& info) {
  info.reset();
  std::shared_ptr<RoomV3> room;
  if (!TryGetCurrentRoomV3(room)) return false;
  for (const auto& player : room->RoomInfo->playerList) {
    if (IsMeV3(player->id)) {
      info = player;
      return true;
    }
  }
  return false;
}

bool NetworkManager::AmIOwner() {
  std::shared_ptr<RoomPlayerRecord> me;
  // The order matters: a successful look-up proves that `roomV3` and its record exist, which makes
  // the access on the right valid.
  return TryGetMyPlayerInfo(me) && roomV3->RoomInfo->owner == me->id;
}

bool NetworkManager::IsOwnerReady() {
  std::shared_ptr<RoomV3> room;
  if (!TryGetCurrentRoomV3(room)) return false;
  auto owner = FindIn(room->RoomInfo.get(), room->RoomInfo->owner);
  // An owner id that matches nobody in the player list counts as not ready.
  return owner && UtilExtensions::IsReady(*owner);
}

bool NetworkManager::TryGetPlayerZeltID(const std::string& playerID, std::string& zeltID) {
  auto player = FindIn(HeldRoom(), playerID);
  // `zeltID` is written only on success; a missing player, an empty profile or one that does not
  // parse leaves the caller's value alone.
  if (!player || player->customProfile.empty()) return false;
  UserProperties profile;
  std::string error;
  if (!json::FromText(player->customProfile, profile, error)) return false;
  zeltID = profile.zeltID;
  return true;
}

bool NetworkManager::TryGetPlayerNickName(const std::string& playerID, std::string& nickName) {
  auto player = FindIn(HeldRoom(), playerID);
  if (!player) return false;
  nickName = player->name;
  return true;
}

int NetworkManager::GetPlayerCount() {
  const RoomRecord* room = HeldRoom();
  return room ? static_cast<int>(room->playerList.size()) : 0;
}

void NetworkManager::SyncServerTime(std::int64_t currentServerTime) {
  // The two samples belong together and must be set in one go, because GetCurrentServerUTC adds
  // the time since the second to the first.
  lastSyncServerUTC = currentServerTime;
  lastSyncGameTime = Engine::Current().RealtimeSinceStartup();
}

std::int64_t NetworkManager::GetCurrentServerUTC() {
  const double elapsed = Engine::Current().RealtimeSinceStartup() - lastSyncGameTime;
  // One tick is 100 ns, so a millisecond is 10,000 ticks. After 1.2345 s the floor gives 1234 ms
  // and 12,340,000 ticks are added. Before the first SyncServerTime both samples are 0, and the
  // result is only the time since start, not a date.
  return lastSyncServerUTC + static_cast<std::int64_t>(std::floor(elapsed * 1000.0)) * 10'000;
}

} // namespace qb
