// The room-server client's connection handling: events, approval, heartbeat, reconnect and the rejoin record.
#include "room/NetClient.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "room/C2SMessages.h"
#include "room/FrameCutter.h"
#include "room/GetCurrentStage.h"
#include "room/LocalServerConfig.h"
#include "room/MsgHandlerV3.h"
#include "room/NetUtil.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "room/UserProperties.h"
#include "shell/Constants.h"
#include "shell/SimpleAlertView.h"

namespace qb {

// Drives a room-server connection from frame hooks: one turns a transport event or the received
// messages into calls, one runs the reconnect timer, one flushes queued writes. A connect event
// queues the approval and sets connectHandled_, which opens the heartbeat and the writes. A loss
// while in a room arms checkReconnect, and each failure then uses up one of tryReconnectTimes
// until the room is left.
NetClient::NetClient() : ownedSocket_(std::make_unique<SocketClient>()) { socketClient = ownedSocket_.get(); }

NetClient::~NetClient() = default;

double NetClient::Now() { return Engine::Current().RealtimeSinceStartup(); }

void NetClient::OnEnable() {
  Instance = this;
  if (!gameObject().parent()) DontDestroyOnLoad(gameObject());
  // Forgets the address of an earlier session, so Reconnect does nothing until Connect2RoomServer
  // has accepted a new one.
  cacheIp.reset();
  cachePort = 0;
  hb.clear();
  Engine& engine = Engine::Current();
  hooks_.push_back(engine.AddPhaseHook(FramePhase::NetworkReceive, [this] { Step(); }));
  hooks_.push_back(engine.AddPhaseHook(FramePhase::Routines, [this] { StepReconnect(); }));
  // Nothing leaves a connection ahead of its approval, which its connect event queues first.
  hooks_.push_back(engine.AddPhaseHook(FramePhase::NetworkSend, [this] {
    if (connectHandled_) socketClient->DoSend();
  }));
  // A pause counts as losing focus and a resume as regaining it; only the resume has an effect.
  hooks_.push_back(engine.onApplicationPause.Connect([this](bool paused) { OnApplicationFocus(!paused); }));
}

void NetClient::OnDisable() {
  // The hooks capture this, so they go first: no step may run on a disabled client.
  hooks_.clear();
  checkReconnect.reset();
  socketClient->OnDisconnected(NetEvent::OnClientExit);
  // Another client may have been enabled meanwhile; its registration must stay.
  if (Instance == this) Instance = nullptr;
}

std::optional<std::string> NetClient::Connect2RoomServer(std::string ip, std::int32_t port, bool) {
  // A refused address leaves a live connection alone; without one, the refusal is reported as a failed connect so
  // that whoever waits for the outcome sees it.
  auto refuse = [this](std::string error) -> std::optional<std::string> {
    NetUtil::LogError("{}", error);
    if (!socketClient->HasSocket()) socketClient->OnDisconnected(NetEvent::OnConnectFailed);
    return error;
  };
  if (ip.empty()) {
    // An empty address from a cloud reply or a rejoin record must not connect anywhere by accident.
    if (!LocalServerConfig::Instance)
      return refuse("Connect2RoomServer: no address and no development room server configured");
    ip = LocalServerConfig::Instance->Ip;
  }
  if (port == 0) port = LocalServerPort;
  // Checked before the narrowing to 16 bits below, which would turn 65537 into port 1.
  if (port < 0 || port > 65535) return refuse(fmt::format("Connect2RoomServer: port {} is out of range", port));
  // Stored after the checks, so a refused address never becomes the reconnect target, and before
  // connecting, so an address that fails can be tried again.
  cacheIp = ip;
  cachePort = port;
  auto error = socketClient->Connect(ip, static_cast<std::uint16_t>(port));
  if (!error) connectHandled_ = false; // a new connection: no heartbeat until its connect event is handled
  if (error) NetUtil::LogError("{}", *error);
  return error;
}

void NetClient::Reconnect() {
  // Without an accepted address there is nothing to return to.
  if (!cacheIp || cachePort == 0) return;
  NetUtil::Log(" reconnect {}:{}", *cacheIp, cachePort);
  (void)Connect2RoomServer(*cacheIp, cachePort);
}

// Frames a message as a 4-byte little-endian id followed by the payload: id 94 with the 13 bytes
// of {"cmd":"GCS"} makes 17 bytes that begin 5E 00 00 00. The payload must not point into framed_,
// which is resized before the copy.
std::span<const std::uint8_t> NetClient::Build(MsgId msgId, std::span<const std::uint8_t> payload) {
  framed_.resize(4 + payload.size());
  WriteUInt32Le(framed_.data(), static_cast<std::uint32_t>(msgId));
  std::copy(payload.begin(), payload.end(), framed_.begin() + 4);
  return framed_;
}

void NetClient::Send(MsgId msgId, std::span<const std::uint8_t> payload) {
  socketClient->Send(Build(msgId, payload));
}

void NetClient::PushInCache(MsgId msgId, std::span<const std::uint8_t> payload) {
  socketClient->PushInCache(Build(msgId, payload));
}

void NetClient::ApplyCache() { socketClient->ApplyCache(); }
void NetClient::ClearCache() { socketClient->ClearCache(); }
void NetClient::ClearSendQueue() { socketClient->ClearSendQueue(); }

// HandleEvent answers OnClientExit with a log line alone, so closing this way, unlike
// OnDisconnect, starts no reconnect.
void NetClient::ActiveClose() {
  socketClient->OnDisconnected(NetEvent::OnClientExit);
  socketClient->Reset();
}

void NetClient::StopReconnect() {
  checkReconnect.reset();
  // Zero also means that no series is running: OnConnectionLost starts a new one only from this
  // value.
  tryReconnectTimes = 0;
}

void NetClient::CacheRejoinInfo(std::string_view roomId, std::string_view version) {
  NetUtil::Log("CacheRejoinInfo: {} {}", roomId, version);
  SettingsStore& store = SettingsStore::Current();
  // Fields are joined by "|" in the order room, ip, port, version. Room r1 without a cached ip,
  // port 8999 and version 5 give "r1||8999|5".
  store.SetString(RejoinKey, fmt::format("{}|{}|{}|{}", roomId, cacheIp.value_or(""), cachePort, version));
  store.Save();
}

std::string NetClient::GetRejoinInfo() { return SettingsStore::Current().GetString(RejoinKey, ""); }

void NetClient::DeleteRejoinInfo() {
  SettingsStore& store = SettingsStore::Current();
  store.DeleteKey(RejoinKey);
  store.Save();
}

void NetClient::OnApplicationFocus(bool focus) {
  std::shared_ptr<RoomV3> room;
  // Acts only when the player is in a room and the connection died in the background; otherwise
  // there is nothing to restore.
  if (!focus || !NetworkManager::TryGetCurrentRoomV3(room) || socketClient->IsConnected()) return;
  SimpleAlertView::Show(2, "您已与服务器失去连接", false);
  socketClient->OnDisconnected(NetEvent::OnDisconnect);
}

void NetClient::Step() {
  // An event takes the whole frame: messages and the heartbeat wait for the next step, so the new
  // connection state is handled before anything else is read.
  const NetEvent e = socketClient->GetEvent();
  if (e != NetEvent::None) {
    NetUtil::Log("  SocketEvent  {}", ToString(e));
    HandleEvent(e);
    return;
  }
  while (auto message = socketClient->Receive()) Dispatch(*message);
  // A connection can come up after its event was looked for: its heartbeat waits for the event, or the clocks of
  // the previous connection would drop it, or a heartbeat would leave ahead of its approval.
  if (!connectHandled_ || !socketClient->IsConnected()) return;
  const double now = Now();
  // Measured from the last answered heartbeat, or from the connect event before the first answer.
  // With one heartbeat about every 3 seconds, roughly ten go unanswered before the drop.
  if (now - LastRecvHBDate > HeartbeatTimeout) {
    socketClient->OnDisconnected(NetEvent::OnDisconnect);
    return;
  }
  if (now - LastSendHBDate > HeartbeatInterval) (void)SendHeartbeat();
}

std::uint64_t NetClient::SendHeartbeat() {
  Send(MsgId::C2S_HB, hb);
  LastSendHBDate = Now();
  // Counted after queuing, so the first heartbeat on a connection returns 1, the value
  // HeartbeatsAnswered() has once its answer is in.
  return ++heartbeatsSent_;
}

void NetClient::Dispatch(const std::vector<std::uint8_t>& message) {
  // Too short to hold the id. Exactly 4 bytes is valid and gives the handler an empty text.
  if (message.size() < 4) return;
  const std::uint32_t id = static_cast<std::uint32_t>(ReadInt32Le(message.data()));
  Dispatch(id, std::string_view(reinterpret_cast<const char*>(message.data()) + 4, message.size() - 4));
}

void NetClient::Dispatch(std::uint32_t id, std::string_view text) {
  const MsgHandlerV3* handler = MsgHandlerV3::Find(id);
  if (!handler) {
    NetUtil::LogError("没有{}对应的Handler", id);
    return;
  }
  // A handler that throws loses only its own message; the loop in Step goes on with the next one.
  try {
    handler->handle(*this, text);
  } catch (const std::exception& e) {
    NetUtil::LogError("{} handler failed: {}", handler->name, e.what());
  }
}

void NetClient::HandleEvent(NetEvent e) {
  switch (e) {
  case NetEvent::OnConnect: return OnConnected();
  case NetEvent::OnConnectFailed: return OnConnectFailure();
  case NetEvent::OnDisconnect: return OnConnectionLost();
  case NetEvent::OnException:
  case NetEvent::OnSplitePackageFailed: {
    NetUtil::Log("OnException");
    std::shared_ptr<RoomV3> room;
    // Listeners are told that the local player is offline (state 0). The reconnect is not started
    // here but by OnDisconnect.
    if (NetworkManager::TryGetCurrentRoomV3(room))
      NetworkManager::TriggerOnPlayerNetworkStatusChangedV3({TcbData::myPlayerData.ZeltId, 0});
    return;
  }
  case NetEvent::OnClientExit: NetUtil::Log("OnClientExit"); return;
  case NetEvent::OnRecvFailedGiveUp: NetworkManager::LeaveRoomV3(); return;
  case NetEvent::None: return;
  }
}

void NetClient::OnConnected() {
  // A pending routine means this connection is a reconnect: its alert goes, and its time limit
  // must not fire any more.
  if (checkReconnect) {
    SimpleAlertView::Hide();
    checkReconnect.reset();
  }
  NetUtil::Log("OnConnect");
  C2SApprovalCheck approval;
  approval.PlayerId = TcbData::UserInfo && TcbData::UserInfo->uuid ? *TcbData::UserInfo->uuid : std::string();
  approval.AToken = TcbData::GSToken;
  approval.Password = 0;
  approval.CustomPlayerStatus = 0;
  approval.CustomProfile = json::ToText(NetworkManager::GetCurrentUserPropertyForGaming());
  approval.ZeltId = UserInfo::zeltID;
  approval.version = Constants::gameVersion;
  approval.Nm = UserInfo::userCustomName;
  std::shared_ptr<RoomV3> room;
  // After a drop the current room's id goes along, which tells the server where the player was;
  // outside a room it is empty.
  approval.RoomId = NetworkManager::TryGetCurrentRoomV3(room) ? room->RoomInfo->id : std::string();
  // The approval leaves first on every connection, also ahead of messages queued while there was none: the
  // server knows nobody on a connection until it has been introduced.
  socketClient->SendFirst(Build(MsgId::C2S_Approval, approval.ToBytes()));
  NetUtil::Log("发送身份校验~");
  tryReconnectTimes = 0;
  // Releases the parked messages behind the approval, among them the stage query that
  // StepReconnect parks.
  ApplyCache();
  // Both clocks start afresh, or the time spent disconnected would count towards the timeout.
  LastRecvHBDate = LastSendHBDate = Now();
  heartbeatsSent_ = heartbeatsAnswered_ = 0;
  ++connectionNumber_;
  connectHandled_ = true;
}

void NetClient::OnConnectionLost() {
  NetUtil::Log("OnDisconnect");
  std::shared_ptr<RoomV3> room;
  if (!NetworkManager::TryGetCurrentRoomV3(room)) return;
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3({TcbData::myPlayerData.ZeltId, 0});
  // A series is already running; starting over would refill its attempts.
  if (tryReconnectTimes != 0) return;
  // Counts the attempts left after the first one, hence 2 of 3.
  tryReconnectTimes = ReconnectAttempts - 1;
  checkReconnect.reset();
  NetUtil::Log(" begin reconnect ");
  StartReconnectRoutine();
}

void NetClient::StartReconnectRoutine() { checkReconnect = ReconnectRoutine{false, Now() + ReconnectDelay}; }

// The routine has two phases sharing one deadline: first the delay before an attempt, then the
// time the attempt is given. OnConnected or OnConnectFailure can end it earlier.
void NetClient::StepReconnect() {
  if (!checkReconnect || Now() < checkReconnect->until) return;
  if (!checkReconnect->attempting) {
    std::shared_ptr<RoomV3> room;
    // The player may have left the room during the delay, which makes the attempt pointless.
    if (!NetworkManager::TryGetCurrentRoomV3(room) || Instance != this) {
      checkReconnect.reset();
      return;
    }
    // With 2, 1 and 0 attempts left the alert reads 1/3, 2/3 and 3/3.
    SimpleAlertView::Show(5, fmt::format("重新连接服务器 {}/{}", ReconnectAttempts - tryReconnectTimes, ReconnectAttempts),
                          false);
    // Parked rather than sent, because it must follow the approval of the connection that is about
    // to be opened.
    PushInCache(MsgId::C2S_GameMsg, AsBytes(NetworkCommand::GetCurrentStage::GetV3()));
    Reconnect();
    checkReconnect = ReconnectRoutine{true, Now() + ReconnectAttemptTime};
    return;
  }
  // The attempt neither succeeded nor failed in time.
  checkReconnect.reset();
  OnConnectFailure();
}

void NetClient::OnConnectFailure() {
  NetUtil::Log("OnConnectFailed       tryReconnectTimes:{}", tryReconnectTimes);
  // Also true for a first connect that fails outside any series, which is therefore final at once.
  if (tryReconnectTimes <= 0) {
    checkReconnect.reset(); // an attempt that failed early must not fail a second time when its time is up
    SimpleAlertView::Show(2, "连接失败，房间可能已被销毁", false);
    NetworkManager::LeaveRoomV3();
    OnConnectFailedEv.Raise();
    return;
  }
  // Each failure costs one attempt and starts a new delay: 2 becomes 1, then 0, and the third
  // failure takes the branch above.
  --tryReconnectTimes;
  checkReconnect.reset();
  StartReconnectRoutine();
}

} // namespace qb
