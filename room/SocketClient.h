// The TCP transport to a room server: one connection at a time, connect and receive completions on one worker
// thread, received messages and connection events handed to the main thread through two locked queues, and one
// packed write of the queued messages per frame.
#pragma once

#include "room/FramePacker.h"
#include "room/NetEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace qb {

class SocketClient {
public:
  static constexpr std::int32_t DATA_LEN = 4;
  static constexpr std::int32_t MSGID_LEN = 4;
  static constexpr std::int32_t MAX_BUFFER_SIZE = 65535;

  SocketClient();
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // Starts connecting to an IPv4 address or host name. Returns an error text when there is a connected socket
  // already (which stays) or a socket cannot be made; otherwise the outcome arrives as OnConnect or OnConnectFailed.
  [[nodiscard]] std::optional<std::string> Connect(std::string_view ip, std::uint16_t port);

  // Queue a copy of a message (4-byte id then payload). A message without an id, or one too large for any write,
  // is refused with an error in the log, so that it never blocks the messages behind it. The queues keep their
  // memory (MessageQueue): a steady flow of messages is queued without allocating.
  bool Send(std::span<const std::uint8_t> message);
  // Queues a message ahead of every queued one (the approval of a new connection).
  bool SendFirst(std::span<const std::uint8_t> message);
  bool PushInCache(std::span<const std::uint8_t> message);
  void ApplyCache();
  void ClearCache();
  void ClearSendQueue();
  void Reset();

  NetEvent GetEvent();
  std::optional<RawMessage> Receive();

  // Queues `e` and closes the connection; the one way a connection ends from the main thread.
  void OnDisconnected(NetEvent e);
  void Close();
  // The per-frame write: packs the longest prefix of the send queue that fits and writes it. While the previous
  // write is still on its way the queue waits for the next frame.
  void DoSend();

  bool HasSocket() const;
  bool IsConnected() const;
  std::uint8_t ReceiveErrorCount() const { return disconnectViaRecvErr.load(); }
  const MessageQueue& SendQueue() const { return _sendQueue; }
  std::size_t CacheQueueSize() const { return _cacheQueue.size(); }

private:
  struct Connection;
  struct Worker;

  static bool Admissible(std::span<const std::uint8_t> message);
  void StartReceive(const std::shared_ptr<Connection>& c);
  void OnReceived(const std::shared_ptr<Connection>& c, std::error_code ec, std::size_t n);
  // Worker side of OnDisconnected: queues `e` and closes `c` unless the connection has ended already.
  void EndFromWorker(const std::shared_ptr<Connection>& c, NetEvent e);
  void PushEvent(NetEvent e);
  void CloseLocked(std::shared_ptr<Connection> c);

  std::unique_ptr<Worker> worker_;
  MessageQueue _sendQueue;  // main thread only
  MessageQueue _cacheQueue; // main thread only
  std::deque<RawMessage> _recvQueue;
  std::mutex _recvQueueLocker;
  std::deque<NetEvent> _eventQueue;
  std::mutex _eventLocker; // also orders connection state changes with the events that report them
  std::shared_ptr<Connection> _socket; // main thread only; the worker keeps its own references
  std::atomic<std::uint8_t> disconnectViaRecvErr{0};
};

} // namespace qb
