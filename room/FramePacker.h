// The queue of room-server messages waiting to be written, and the packing of its head into one write: as many
// messages as fit, in queue order, each framed with its 4-byte little-endian payload length.
#pragma once

#include "room/wire/FrameBytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qb {

// One message: its 4-byte little-endian id, then its payload.
using RawMessage = std::vector<std::uint8_t>;

// A string's bytes as a payload.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A first-in first-out queue of messages (with pushes at the front for what must leave first) that keeps the memory
// of its slots: once it has held as many messages at once, of the same lengths, queuing takes no memory. A slot
// that held a message longer than kKeptBytes gives its memory back when the message leaves.
class MessageQueue {
public:
  static constexpr std::size_t kKeptBytes = 4096;

  class Iterator {
  public:
    Iterator(const MessageQueue* queue, std::size_t i) : queue_(queue), i_(i) {}
    const RawMessage& operator*() const { return (*queue_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

  private:
    const MessageQueue* queue_;
    std::size_t i_;
  };

  // Makes the slots for `count` messages of up to `bytes` each now, so that a burst of that size later takes no
  // memory: a queue used in the middle of a game starts so.
  void Prepare(std::size_t count, std::size_t bytes);
  void PushBack(std::span<const std::uint8_t> message) { Store(Slot(size_), message); ++size_; }
  void PushFront(std::span<const std::uint8_t> message);
  void PopFront();
  void Clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The i-th message from the front; i < size().
  const RawMessage& operator[](std::size_t i) const { return slots_[(head_ + i) & (slots_.size() - 1)]; }
  // As operator[], throwing std::out_of_range past the end.
  const RawMessage& at(std::size_t i) const;
  const RawMessage& front() const { return (*this)[0]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }

private:
  // The slot i places behind the head, growing the ring first when it is full.
  RawMessage& Slot(std::size_t i);
  // Doubles the ring (8 slots at first), the messages moved over in order.
  void Grow();
  static void Store(RawMessage& slot, std::span<const std::uint8_t> message) {
    slot.assign(message.begin(), message.end());
  }

  std::vector<RawMessage> slots_; // a ring; its size is 0 or a power of two
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

class FramePacker {
public:
  static constexpr std::size_t MAX_BUFFER_SIZE = kFrameBufferSize;
  // One write is at most MAX_BUFFER_SIZE - 1 bytes, so a frame of 8 + N bytes carries at most this payload.
  static constexpr std::size_t MaxSentPayload = kMaxPayloadToServer;
  // The largest message (id and payload) that can ever be written.
  static constexpr std::size_t MaxSentMessage = MaxSentPayload + 4;

  // Moves the longest prefix of `queue` whose frames total less than MAX_BUFFER_SIZE bytes into `buffer` (which
  // holds at least MAX_BUFFER_SIZE bytes) and returns the number of bytes written. Messages longer than
  // MaxSentMessage must never be queued: they would stop the queue.
  static std::size_t Pack(MessageQueue& queue, std::span<std::uint8_t> buffer);
};

} // namespace qb
