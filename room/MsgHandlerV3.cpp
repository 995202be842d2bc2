// What each server-to-client message does to the current room record and which network-manager event it raises.
#include "room/MsgHandlerV3.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/JsonTextReader.h"
#include "room/C2SMessages.h"
#include "room/NetClient.h"
#include "room/NetUtil.h"
#include "room/NetworkManager.h"
#include "room/S2CMessages.h"
#include "room/UserInfo.h"
#include "shell/Constants.h"
#include "shell/SimpleAlertView.h"

#include <chrono>

namespace qb {

namespace {

// Reads the message's record; a failure names the message and the key that failed.
template <class T> bool Read(MsgId id, std::string_view text, T& out) {
  // FromText fills error with the reason for a failure. Each handler that reads a record returns
  // as soon as this yields false, so a record that failed to parse changes no room and raises no
  // event.
  std::string error;
  if (json::FromText(text, out, error)) return true;
  NetUtil::LogError("{} 无法解析: {}", MsgIdText(id), error);
  return false;
}

// The current room's holder, or nullptr when no room is current.
std::shared_ptr<RoomV3> CurrentRoom() {
  // The result shares ownership of the holder, so a handler that fetched it first can still update
  // it and build an event from it after LeaveRoomV3 has run.
  std::shared_ptr<RoomV3> room;
  return NetworkManager::TryGetCurrentRoomV3(room) ? room : nullptr;
}

// Applies the change in place to each entry whose id matches. An id that is not in the room
// changes nothing, and the callers raise their event all the same.
void ForPlayers(RoomV3& room, const std::string& id, const std::function<void(RoomPlayerRecord&)>& change) {
  for (const auto& player : room.RoomInfo->playerList)
    if (player->id == id) change(*player);
}

// The payload is ignored. The call restarts the clock that NetClient::Step compares with
// HeartbeatTimeout; the other handlers here do not touch that clock, so game traffic alone does
// not keep a connection alive.
void OnHeartbeat(NetClient& client, std::string_view) { client.OnHeartbeatAnswered(); }

// Compared with the notice byte for byte: this wording is the only sign that the room is gone, so
// it must stay identical to the text the server sends.
constexpr std::string_view kRemovedNotice = "房间已销毁，您被移出了房间";

void OnCommonNotice(NetClient&, std::string_view text) {
  S2CCommonNotice notice;
  if (!Read(MsgId::S2C_CommonNotice, text, notice)) return;
  SimpleAlertView::Show(2, notice.Message, false);
  // Any other notice ends here, after it has been shown.
  if (notice.Message != kRemovedNotice) return;
  auto room = CurrentRoom();
  if (!room) return;
  // Raised before LeaveRoomV3, so listeners still find the room current. The notice carries no
  // player id, hence the local player's own.
  NetworkManager::TriggerOnLeaveRoomV3({room->RoomInfo, UserInfo::zeltID});
  NetworkManager::LeaveRoomV3();
}

// The local player's own join. It needs no current room, because it creates the holder itself and
// replaces whatever roomV3 held; later messages update that holder through ChangeRoomInfo.
void OnJoinRoom(NetClient& client, std::string_view text) {
  S2COnJoin join;
  if (!Read(MsgId::S2C_JoinRoom, text, join)) return;
  auto holder = std::make_shared<RoomV3>(join.RoomInfo);
  NetworkManager::roomV3 = holder;
  NetworkManager::TriggerOnJoinRoomV3({holder->RoomInfo, join.JoinPlayerId});
  NetUtil::Log("加入了 RoomV3 {}", join.RoomInfo.RoomId);
  // The client adds the address it last connected to, so this record is enough to find the room
  // again.
  client.CacheRejoinInfo(join.RoomInfo.RoomId, std::to_string(Constants::gameVersion));
  // Only the owner of a room without custom properties goes on to send settings. A guest, or an
  // owner coming back to a room that is already set up, must not overwrite what is there.
  if (!NetworkManager::IsMeV3(join.RoomInfo.Owner) || !join.RoomInfo.CustomProperties.empty()) return;
  NetUtil::Log(" -########--  房间没有被设置 发送初始化信息");
  C2SInitRoomSetting setting = RoomV3::CreateRoomSetting;
  // The prepared setting counts only when it is complete. With a capacity of 0 or empty properties
  // it is replaced as a whole, so for example a password from a half-filled setting does not
  // survive into the default room.
  if (setting.MaxPlayers == 0 || setting.CustomProperties.empty()) {
    setting = C2SInitRoomSetting{};
    setting.IsPrivate = false;
    setting.Password = 0;
    setting.MaxPlayers = Constants::DefaultNewRoomCapacity;
    setting.CustomProperties = DrawGameRoomCustomProperties::GetDefault().ToText();
  }
  client.Send(MsgId::C2S_InitRoomSetting, setting);
}

// The room is looked up before the text is parsed, so without a current room the message is
// dropped unread. The record is updated before the event, which therefore shows the new player
// list.
void OnOtherPlayerJoinRoom(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnPlayerJoin join;
  if (!Read(MsgId::S2C_OtherPlayerJoinRoom, text, join)) return;
  room->ChangeRoomInfo(join.RoomInfo);
  NetworkManager::TriggerOnJoinRoomV3({room->RoomInfo, join.JoinPlayerId});
}

void OnLeaveRoom(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnLeaveRoom leave;
  if (!Read(MsgId::S2C_OnLeaveRoom, text, leave)) return;
  // Leaving comes before the event, the reverse of OnCommonNotice: listeners get the final room
  // record from the event itself.
  NetworkManager::LeaveRoomV3();
  room->ChangeRoomInfo(leave.RoomInfo); // the holder just left
  NetworkManager::TriggerOnLeaveRoomV3({room->RoomInfo, leave.LeavePlayerId});
}

void OnOtherPlayerLeaveRoom(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnOtherPlayerLeaveRoom leave;
  if (!Read(MsgId::S2C_OtherPlayerLeaveRoom, text, leave)) return;
  // Somebody else left, so the room stays current and only its record changes.
  room->ChangeRoomInfo(leave.RoomInfo);
  NetworkManager::TriggerOnLeaveRoomV3({room->RoomInfo, leave.LeavePlayerId});
}

void OnRemovePlayer(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnRemovePlayer removal;
  if (!Read(MsgId::S2C_RemovePlayer, text, removal)) return;
  // The holder is kept before a teardown, so that the event still carries the room the player was removed from.
  if (NetworkManager::IsMeV3(removal.RemovePlayerId)) NetworkManager::LeaveRoomV3();
  // Runs for both cases: for another player it refreshes the current room, for the local player
  // the holder that was just left.
  room->ChangeRoomInfo(removal.RoomInfo);
  NetworkManager::TriggerOnRemovePlayerV3({room->RoomInfo, removal.RemovePlayerId});
}

// Dismissal ends the room for everyone in it, so the teardown has no condition. The event carries
// the last record the server sent.
void OnDismissRoom(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnDismissRoom dismissal;
  if (!Read(MsgId::S2C_OnDismissRoom, text, dismissal)) return;
  NetworkManager::LeaveRoomV3();
  room->ChangeRoomInfo(dismissal.RoomInfo);
  NetworkManager::TriggerOnDismissRoomV3({room->RoomInfo});
}

void OnChangeRoom(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnRoomChanged change;
  if (!Read(MsgId::S2C_OnChangeRoom, text, change)) return;
  room->ChangeRoomInfo(change.RoomInfo);
  NetworkManager::TriggerOnChangeRoomV3({room->RoomInfo});
}

void OnChangePlayerNetState(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2CPlayerNetStateChanged change;
  if (!Read(MsgId::S2C_OnChangePlayerNetState, text, change)) return;
  // Folds the server's value to 0 or 1. The relay field holds the same state shifted by 2, so
  // NetState 0 stores 0 and 2, while NetState 7 stores 1 and 3.
  const std::int32_t state = change.NetState == 0 ? 0 : 1;
  ForPlayers(*room, change.PlayerId, [&](RoomPlayerRecord& p) {
    p.commonNetworkState = state;
    p.relayNetworkState = state + 2;
  });
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3({change.PlayerId, state});
}

void OnChangeCustomPlayerStatus(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnChangeCustomPlayerStatus change;
  if (!Read(MsgId::S2C_OnChangeCustomPlayerStatus, text, change)) return;
  // Only this field of the matching entries changes; the rest of the room record stays as it was,
  // since the message brings no new RoomInfo.
  ForPlayers(*room, change.ChangePlayerId, [&](RoomPlayerRecord& p) { p.customPlayerStatus = change.CustomPlayerStatus; });
  NetworkManager::TriggerOnCustomPlayerStatusChangedV3({change.ChangePlayerId, change.CustomPlayerStatus});
}

void OnChangePlayerProfile(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COnChangePlayerProfile change;
  if (!Read(MsgId::S2C_OnChangePlayerProfile, text, change)) return;
  // The profile text is stored as received, without being parsed here, and the event passes on the
  // same text.
  ForPlayers(*room, change.ChangePlayerId, [&](RoomPlayerRecord& p) { p.customProfile = change.CustomProfile; });
  NetworkManager::TriggerOnPlayerProfileChangedV3({change.ChangePlayerId, change.CustomProfile});
}

void OnOtherPlayerChat(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COtherPlayerChat chat;
  if (!Read(MsgId::S2C_OtherPlayerChat, text, chat)) return;
  // Chat is repacked as a PlayerMessageJson and serialized again, so listeners receive chat and
  // timer messages through one event and tell them apart by type.
  PlayerMessageJson message;
  message.type = PlayerMessageJson::MessageType::Chat;
  message.chatMessage = chat.ChatMsg;
  NetworkManager::TriggerOnReceiveDataFromOtherPlayerV3({room->RoomInfo->id, chat.SendPlayerId, json::ToText(message)});
}

void OnOtherPlayerSyncTimer(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (!room) return;
  S2COtherPlayerSyncTimer timer;
  if (!Read(MsgId::S2C_OtherPlayerSyncTimer, text, timer)) return;
  PlayerMessageJson message;
  message.type = PlayerMessageJson::MessageType::OwnerTimer;
  // Follows the same route as chat, with the type marking which field of the message is filled.
  message.ownerTimer = timer.OwnerTimer;
  NetworkManager::TriggerOnReceiveDataFromOtherPlayerV3(
      {room->RoomInfo->id, timer.SendPlayerId, json::ToText(message)});
}

// The record's top-level "Stage" as text, "?" when the record has none readable: the log names the stage, never
// the record (its words and drawings are the players').
std::string_view StageOf(std::string_view record) {
  // Walks the top-level members one at a time and stops at the first numeric "Stage", so the rest
  // of the record is neither read nor validated. A "Stage" of another type is skipped like any
  // other member.
  json::JsonTextReader reader(record, json::ParseLimits{});
  bool more = false;
  if (!reader.Start() || reader.Peek() != json::JsonTextReader::Token::Object || !reader.BeginObject(more)) return "?";
  std::string scratch;
  while (more) {
    std::string_view key;
    if (!reader.ReadKey(key, scratch)) return "?";
    if (key == "Stage" && reader.Peek() == json::JsonTextReader::Token::Number) {
      std::string_view number;
      bool integral = false;
      return reader.ReadNumber(number, integral) ? number : "?";
    }
    if (!reader.SkipValue() || !reader.NextMember(more)) return "?";
  }
  return "?";
}

// Passes the text on unparsed: what a game message means is left to the listeners of the event.
void OnGameMsg(NetClient&, std::string_view text) {
  auto room = CurrentRoom();
  if (log::Enabled(LogLevel::Info)) // the stage is looked up for the line alone
    NetUtil::Log("GameMsgHandler: room {}, stage {}, {} bytes",
                 room ? std::string_view(room->RoomInfo->id) : std::string_view("(none)"), StageOf(text),
                 text.size());
  // Checked after the log line, so a message that arrives outside a room still leaves a trace
  // before it is dropped.
  if (!room) return;
  NetworkManager::TriggerOnReceiveDataFromServerV3({room->RoomInfo->id, text});
}

// Accepted without effect. The row must exist all the same: the static_assert below demands a
// handler for each server message, and Dispatch would log the id as an error.
void OnSyncReady(NetClient&, std::string_view) {}

void OnChatForbidden(NetClient&, std::string_view text) {
  S2CChatForbidden ban;
  if (!Read(MsgId::S2C_ChatForbidden, text, ban)) return;
  // Duration is used as an end time in seconds since the epoch, not as a length. It is stored
  // before the check below, so a ban that has already ended also replaces the old value.
  TcbData::myPlayerData.ChatForbidden = ban.Duration;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(Engine::Current().UtcNow().time_since_epoch()).count();
  // The end comes from a peer: a value far from now must not overflow the difference.
  if (ban.Duration <= now) return;
  const std::int64_t remaining = ban.Duration - now;
  // Whole hours, rounded down: 9000 seconds left gives 2.
  const std::string message = fmt::format("因多人举报，{}小时内，您被禁止发言！", remaining / 3600);
  SimpleAlertView::Show(2, message, false);
  NetworkManager::onSystemMessage.Raise(message);
}

// Takes the name from the id, so a row's log name cannot disagree with its message.
constexpr MsgHandlerV3 Row(MsgId id, void (*handle)(NetClient&, std::string_view)) {
  return {id, MsgIdText(id), handle};
}

// Constant data, so the coverage check below can run while compiling. A new server message needs
// its row here; the order of rows matters only to At().
constexpr std::array kHandlers = {
    Row(MsgId::S2C_HB, OnHeartbeat),
    Row(MsgId::S2C_CommonNotice, OnCommonNotice),
    Row(MsgId::S2C_JoinRoom, OnJoinRoom),
    Row(MsgId::S2C_OtherPlayerJoinRoom, OnOtherPlayerJoinRoom),
    Row(MsgId::S2C_OnLeaveRoom, OnLeaveRoom),
    Row(MsgId::S2C_OtherPlayerLeaveRoom, OnOtherPlayerLeaveRoom),
    Row(MsgId::S2C_RemovePlayer, OnRemovePlayer),
    Row(MsgId::S2C_OnDismissRoom, OnDismissRoom),
    Row(MsgId::S2C_OnChangeRoom, OnChangeRoom),
    Row(MsgId::S2C_OnChangePlayerNetState, OnChangePlayerNetState),
    Row(MsgId::S2C_OnChangeCustomPlayerStatus, OnChangeCustomPlayerStatus),
    Row(MsgId::S2C_OnChangePlayerProfile, OnChangePlayerProfile),
    Row(MsgId::S2C_OtherPlayerChat, OnOtherPlayerChat),
    Row(MsgId::S2C_OtherPlayerSyncTimer, OnOtherPlayerSyncTimer),
    Row(MsgId::S2C_GameMsg, OnGameMsg),
    Row(MsgId::S2C_SyncReady, OnSyncReady),
    Row(MsgId::S2C_ChatForbidden, OnChatForbidden),
};

// Copies the ids out of the rows at compile time, in the form CoversDirection takes.
constexpr auto HandledIds() {
  std::array<MsgId, kHandlers.size()> ids{};
  for (std::size_t i = 0; i < kHandlers.size(); ++i) ids[i] = kHandlers[i].id;
  return ids;
}
// Every server-to-client message has exactly one handler: refused when the table is built.
static_assert(CoversDirection(HandledIds(), false), "错误!! a server message has no handler, or more than one");

} // namespace

// Compares raw numbers, so an id that no enumerator has is a normal input and yields nullptr. The
// pointer refers to the static table and stays valid.
const MsgHandlerV3* MsgHandlerV3::Find(std::uint32_t id) {
  for (const MsgHandlerV3& h : kHandlers)
    if (static_cast<std::uint32_t>(h.id) == id) return &h;
  return nullptr;
}

std::size_t MsgHandlerV3::Count() { return kHandlers.size(); }

// The index must be below Count(); it is not checked.
const MsgHandlerV3& MsgHandlerV3::At(std::size_t index) { return kHandlers[index]; }

} // namespace qb
