// Reading, cutting and writing the frames of one room-server connection.
#include "devserver/room/Connection.h"

#include "engine/core/Log.h"
#include "room/wire/FrameBytes.h"

#include <optional>

namespace qb::devserver {

using asio::ip::tcp;

namespace {

// Runs one client socket on the event loop. A readiness wait leads to a few non-blocking reads
// into the owner's scratch buffer, Cut splits the bytes into frames, and Deliver passes them to
// the owner. In the other direction Send and SendRaw fill a queue that WriteNext empties one
// buffer at a time. Pending reads and writes hold a shared_ptr to the connection, while the idle
// timer holds a weak one, so a timer alone does not keep it alive. Handlers test closed_ first
// because they can run after Close.
constexpr int kReadsPerTurn = 4; // reads before the connection yields the loop to the other connections
constexpr auto kFlushTimeout = std::chrono::seconds(1);
// What one queued write costs beyond its bytes (the vector and the queue's slot), counted against the bound so
// that a flood of tiny frames (heartbeat answers) is bounded in memory, not only in bytes.
constexpr std::size_t kWriteOverhead = 64;

// The payload length in a frame header, or nullopt when it is negative or larger than one frame can carry.
std::optional<std::size_t> PayloadLength(const std::uint8_t* header) {
  // The length is signed on the wire, so the negative case is tested before the cast, which would
  // turn -1 into a huge size.
  const std::int32_t n = ReadInt32Le(header);
  if (n < 0 || static_cast<std::size_t>(n) > kMaxPayloadToClient) return std::nullopt;
  return static_cast<std::size_t>(n);
}

} // namespace

Connection::Connection(tcp::socket socket, ConnectionEvents& events, ConnectionLimits limits)
    : socket_(std::move(socket)), events_(events), limits_(limits), idle_(socket_.get_executor()) {}

void Connection::Start() {
  std::error_code ignored;
  socket_.set_option(tcp::no_delay(true), ignored);
  // ReadAvailable reads until the socket runs dry; in blocking mode that last read would stall the
  // whole loop.
  socket_.non_blocking(true, ignored);
  ArmIdle(limits_.idleTimeout);
  WaitReadable();
}

void Connection::ExpireWithin(std::chrono::milliseconds timeout) { ArmIdle(timeout); }

void Connection::ArmIdle(std::chrono::milliseconds timeout) {
  // Setting a new expiry cancels the wait still pending, whose handler then gets an error and
  // returns without closing.
  idle_.expires_after(timeout);
  idle_.async_wait([weak = weak_from_this()](std::error_code ec) {
    auto self = weak.lock();
    if (ec || !self || self->closed_) return;
    if (!self->closing_)
      log::Info("room server: connection of {} silent for too long; closing", log::Escaped(self->playerId));
    // After CloseAfterWrites the timer is the flush deadline, so that close is neither logged nor
    // announced.
    self->Close(!self->closing_);
  });
}

void Connection::WaitReadable() {
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](std::error_code ec) {
    if (self->closed_) return;
    if (ec) return self->Close(true);
    self->ReadAvailable();
  });
}

void Connection::ReadAvailable() {
  const std::span<std::uint8_t> scratch = events_.Scratch();
  for (int turn = 0; turn < kReadsPerTurn; ++turn) {
    std::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(scratch.data(), scratch.size()), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) break;
    if (ec || n == 0) return Close(true);
    // Before the approval, traffic does not extend the timer, so a deadline set by ExpireWithin
    // stands however much the peer sends.
    if (approved) ArmIdle(limits_.idleTimeout);
    if (!Cut(scratch.first(n))) return;
  }
  // Bytes left after the last permitted read keep the socket readable, so this wait completes on a
  // later turn of the loop.
  WaitReadable();
}

bool Connection::Cut(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (partial_.empty()) {
      // Whole frames are handed on straight from the read.
      if (bytes.size() >= kFrameHeaderSize) {
        const auto n = PayloadLength(bytes.data());
        if (!n) return FramingError(bytes.data());
        if (bytes.size() >= kFrameHeaderSize + *n) {
          if (!Deliver(bytes.first(kFrameHeaderSize + *n))) return false;
          bytes = bytes.subspan(kFrameHeaderSize + *n);
          continue;
        }
      }
      // The tail must be copied because other connections read into the same scratch buffer.
      partial_.assign(bytes.begin(), bytes.end());
      return true;
    }
    // The kept frame is completed first: its header, then its payload.
    std::size_t want = kFrameHeaderSize;
    // For a 10-byte payload of which 6 bytes are kept, want minus the kept size is 4, so only
    // those 4 are taken and the rest of the read starts the next frame.
    if (partial_.size() >= kFrameHeaderSize) want += *PayloadLength(partial_.data()); // checked when it was kept
    const std::size_t take = std::min(want - partial_.size(), bytes.size());
    partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (partial_.size() < kFrameHeaderSize) continue;
    // A header completed just now has its length checked here for the first time; an empty payload
    // makes the frame complete at once.
    const auto n = PayloadLength(partial_.data());
    if (!n) return FramingError(partial_.data());
    if (partial_.size() < kFrameHeaderSize + *n) continue;
    // The frame is moved out first because the owner may close the connection inside Deliver, and
    // Close frees partial_ while the payload is still being read.
    const std::vector<std::uint8_t> frame = std::move(partial_);
    partial_ = {};
    if (!Deliver(frame)) return false;
  }
  return true;
}

bool Connection::FramingError(const std::uint8_t* header) {
  log::Warning("room server: framing error from {} (length {}); closing", log::Escaped(playerId), ReadInt32Le(header));
  Close(true);
  return false;
}

bool Connection::Deliver(std::span<const std::uint8_t> frame) {
  const std::uint32_t id = ReadUInt32Le(frame.data() + 4);
  // The view points into the scratch buffer or Cut's local frame, so it is valid only during
  // OnMessage.
  const std::string_view payload(reinterpret_cast<const char*>(frame.data()) + kFrameHeaderSize,
                                 frame.size() - kFrameHeaderSize);
  events_.OnMessage(shared_from_this(), id, payload);
  return !closed_;
}

bool Connection::Send(std::uint32_t id, std::string_view payload) {
  if (closed_) return false;
  if (payload.size() > kMaxPayloadToClient) {
    log::Error("room server: message {} of {} bytes exceeds one frame; not sent", id, payload.size());
    return false;
  }
  std::vector<std::uint8_t> frame(kFrameHeaderSize + payload.size());
  WriteUInt32Le(frame.data(), static_cast<std::uint32_t>(payload.size()));
  WriteUInt32Le(frame.data() + 4, id);
  std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
  SendRaw(std::move(frame));
  // SendRaw closes the connection when the queue bound is passed, so success is known only now.
  return !closed_;
}

void Connection::SendRaw(std::vector<std::uint8_t> bytes) {
  if (closed_) return;
  // WriteNext subtracts this same sum when the write completes; the two must stay equal or the
  // count drifts.
  const std::size_t cost = bytes.size() + kWriteOverhead;
  if (queuedBytes_ + cost > limits_.maxQueuedBytes) {
    log::Warning("room server: {} is not reading ({} bytes queued); closing", log::Escaped(playerId), queuedBytes_);
    return Close(true);
  }
  queuedBytes_ += cost;
  writes_.push_back(std::move(bytes));
  // A write in progress picks up the new buffer when it completes; a second async_write now could
  // interleave the bytes of two frames.
  if (!writing_) WriteNext();
}

void Connection::WriteNext() {
  if (closed_) return;
  if (writes_.empty()) {
    writing_ = false;
    if (closing_) Close(false);
    return;
  }
  writing_ = true;
  // async_write only refers to the buffer, so it is popped in the completion handler; push_back on
  // a deque leaves existing elements where they are.
  asio::async_write(socket_, asio::buffer(writes_.front()), [self = shared_from_this()](std::error_code ec, std::size_t) {
    if (self->closed_) return;
    if (ec) return self->Close(true);
    self->queuedBytes_ -= self->writes_.front().size() + kWriteOverhead;
    self->writes_.pop_front();
    self->WriteNext();
  });
}

void Connection::CloseAfterWrites() {
  if (closed_) return;
  closing_ = true;
  // Clearing the approval stops later reads from pushing back the flush deadline, and messages
  // that need a seat are no longer handled.
  approved = false;
  if (!writing_ && writes_.empty()) return Close(false);
  ArmIdle(kFlushTimeout);
}

void Connection::Close(bool announce) {
  if (closed_) return;
  // This reference keeps the object alive if the owner drops its own in OnClosed, and setting
  // closed_ next makes any nested Close return.
  auto self = shared_from_this();
  closed_ = true;
  std::error_code ignored;
  idle_.cancel();
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  writes_.clear();
  queuedBytes_ = 0;
  partial_ = {};
  events_.OnClosed(self, announce);
}

} // namespace qb::devserver
