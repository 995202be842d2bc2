// The room-server client: one connection to one room server at a time. It introduces the player with an approval
// on every new connection, keeps the heartbeat, reconnects up to three times when the connection drops while the
// player is in a room, turns every server message into changes of the current room record and events of the
// network manager, and keeps the rejoin record "my_current_room". Main thread only; one step per frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "room/IC2SMsg.h"
#include "room/wire/MsgId.h"
#include "room/SocketClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class NetClient : public Component {
public:
  static constexpr std::int32_t LocalServerPort = 8999;
  static constexpr double HeartbeatInterval = 3;    // seconds between heartbeats
  static constexpr double HeartbeatTimeout = 30;    // seconds without an answer before the connection is dropped
  static constexpr double ReconnectDelay = 3;       // seconds before each reconnect attempt
  static constexpr double ReconnectAttemptTime = 5; // seconds an attempt is given
  static constexpr std::int32_t ReconnectAttempts = 3;
  static constexpr std::string_view RejoinKey = "my_current_room";

  NetClient();
  ~NetClient() override;

  // The live client: set while it is enabled.
  static inline NetClient* Instance = nullptr;

  // The transport; owned by the client.
  SocketClient* socketClient = nullptr;
  std::optional<std::string> cacheIp;
  std::int32_t cachePort = 0;
  double LastSendHBDate = 0;
  double LastRecvHBDate = 0;
  std::vector<std::uint8_t> hb;
  std::int32_t tryReconnectTimes = 0;
  // Raised when connecting finally failed.
  Signal<> OnConnectFailedEv;

  // An empty ip means the development room server (LocalServerConfig), a port of 0 means 8999. Returns an error
  // when the address is refused (no development server for an empty ip, a port out of range; a live connection
  // stays) or the transport's error when a connection is up already. `reconnect` has no effect.
  std::optional<std::string> Connect2RoomServer(std::string ip, std::int32_t port, bool reconnect = false);
  void Reconnect();
  // Queues a message with this payload on the connection. Framed in a buffer of the client's own, so a steady
  // flow of messages is sent without allocating.
  void Send(MsgId msgId, std::span<const std::uint8_t> payload);
  void Send(MsgId msgId, const IC2SMsg& msg) { Send(msgId, msg.ToBytes()); }
  // Parks a message until the next approval.
  void PushInCache(MsgId msgId, std::span<const std::uint8_t> payload);
  void ApplyCache();
  void ClearCache();
  void ClearSendQueue();
  void ActiveClose();
  void StopReconnect();
  bool IsReconnecting() const { return checkReconnect.has_value(); }

  void CacheRejoinInfo(std::string_view roomId, std::string_view version);
  static std::string GetRejoinInfo();
  static void DeleteRejoinInfo();

  // The application regained (true) or lost focus.
  void OnApplicationFocus(bool focus);

  // The per-frame step: one connection event, or else every received message, then the heartbeat.
  void Step();
  // Advances the reconnect routine; once per frame.
  void StepReconnect();
  // Hands one received message (id then payload) to its handler. Bad input is logged and dropped.
  void Dispatch(const std::vector<std::uint8_t>& message);
  void Dispatch(std::uint32_t id, std::string_view text);

  // The real-time clock the client reads: seconds since the application started.
  static double Now();

  // Handler state the message handlers reach.
  void OnHeartbeatAnswered() {
    LastRecvHBDate = Now();
    ++heartbeatsAnswered_;
  }

  // The connection is up and introduced: its approval has been queued, so what is sent now follows it.
  bool IsReady() const { return connectHandled_ && socketClient->IsConnected(); }
  // Counts the connections that came up; a question asked on one is not answered on the next.
  std::uint64_t ConnectionNumber() const { return connectionNumber_; }
  // Queues a heartbeat and returns its number on this connection (1 for the first). The server answers
  // heartbeats in order, after everything sent ahead of them: once HeartbeatsAnswered() reaches the number, every
  // answer to what was sent before it has arrived.
  std::uint64_t SendHeartbeat();
  std::uint64_t HeartbeatsAnswered() const { return heartbeatsAnswered_; }

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  struct ReconnectRoutine {
    bool attempting = false; // the attempt has been started; waiting for its outcome
    double until = 0;
  };

  void HandleEvent(NetEvent e);
  void OnConnected();
  void OnConnectionLost();
  void OnConnectFailure();
  void StartReconnectRoutine();
  // The message (id then payload) in framed_, valid until the next call.
  std::span<const std::uint8_t> Build(MsgId msgId, std::span<const std::uint8_t> payload);

  std::unique_ptr<SocketClient> ownedSocket_;
  // This connection's connect event has been handled (its approval queued, its heartbeat clocks started): only
  // then do the heartbeat and the writes run. Cleared whenever a connection is started.
  bool connectHandled_ = false;
  std::uint64_t connectionNumber_ = 0;
  std::uint64_t heartbeatsSent_ = 0;     // on this connection
  std::uint64_t heartbeatsAnswered_ = 0; // on this connection
  std::optional<ReconnectRoutine> checkReconnect;
  std::vector<Connection> hooks_;
  std::vector<std::uint8_t> framed_;
};

} // namespace qb
