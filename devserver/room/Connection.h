// One client connection of the room server. Frames are cut from the socket as they arrive: bytes are read into
// the service's shared scratch buffer once the socket is readable, and only the unfinished tail of a frame is kept
// per connection, so a connection holds no read buffer of its own until it has a partial frame. Writes go through
// a queue bounded in bytes: a peer that stops reading is closed once its queue passes the bound.
//
// The server frames on its own, not with the client's FrameCutter: it reads from many sockets on one thread, must
// not hold a whole-frame buffer per idle connection, and closes a connection on a framing error where the client
// drops its buffer. The frame layout and limits are the shared ones of room/wire/FrameBytes.h.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

class Connection;

// What a connection reports to its owner; called on the server's thread.
class ConnectionEvents {
public:
  virtual ~ConnectionEvents() = default;
  virtual void OnMessage(const std::shared_ptr<Connection>& connection, std::uint32_t id, std::string_view payload) = 0;
  // Once per connection, after its socket is closed; `announce` tells the room that the player went offline.
  virtual void OnClosed(const std::shared_ptr<Connection>& connection, bool announce) = 0;
  // A 64 KiB buffer the connection reads into and cuts its frames from before returning to the loop.
  virtual std::span<std::uint8_t> Scratch() = 0;
};

struct ConnectionLimits {
  std::size_t maxQueuedBytes;
  std::chrono::milliseconds idleTimeout;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
  Connection(asio::ip::tcp::socket socket, ConnectionEvents& events, ConnectionLimits limits);

  // Starts reading; the idle timer (re-armed by every frame) closes a silent connection.
  void Start();
  // Queues one frame; false (nothing queued) when closed or `payload` exceeds what a client can receive. Past the
  // queue bound the connection is closed and announced.
  bool Send(std::uint32_t id, std::string_view payload);
  // Queues bytes as they are (test hooks that cut frames apart).
  void SendRaw(std::vector<std::uint8_t> bytes);
  void Close(bool announce);
  // Lets what is queued leave, then closes without an announcement; a peer that does not read meanwhile is closed
  // at the latest by the idle timer.
  void CloseAfterWrites();
  // Shortens the idle timer for a connection that has not sent its approval yet.
  void ExpireWithin(std::chrono::milliseconds timeout);

  bool Closed() const { return closed_; }
  std::size_t QueuedBytes() const { return queuedBytes_; }
  std::size_t HeldReadBytes() const { return partial_.capacity(); }
  asio::any_io_executor Executor() { return socket_.get_executor(); }

  // Set by the service once the approval is accepted.
  bool approved = false;
  std::size_t earlyFrames = 0; // frames before the approval
  std::string playerId;        // store user id, once approved
  std::string roomId;          // the room the connection is seated in, or empty

private:
  void WaitReadable();
  void ReadAvailable();
  // Cuts the frames of `bytes` (the kept tail first, when any); false once the connection closed.
  bool Cut(std::span<const std::uint8_t> bytes);
  bool Deliver(std::span<const std::uint8_t> frame);
  bool FramingError(const std::uint8_t* header); // logs, closes, returns false
  void ArmIdle(std::chrono::milliseconds timeout);
  void WriteNext();

  asio::ip::tcp::socket socket_;
  ConnectionEvents& events_;
  ConnectionLimits limits_;
  asio::steady_timer idle_;
  std::vector<std::uint8_t> partial_; // the unfinished frame, at most one frame long
  std::deque<std::vector<std::uint8_t>> writes_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closed_ = false;
  bool closing_ = false; // CloseAfterWrites was called
};

} // namespace qb::devserver
