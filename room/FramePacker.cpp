// The message queue's ring and the packing of the per-frame write.
#include "room/FramePacker.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qb {

void MessageQueue::Grow() {
  // Every slot moves over in ring order from the head, its memory with it; the new slots start empty.
  std::vector<RawMessage> grown(slots_.empty() ? 8 : slots_.size() * 2);
  for (std::size_t k = 0; k < slots_.size(); ++k) grown[k] = std::move(slots_[(head_ + k) & (slots_.size() - 1)]);
  slots_ = std::move(grown);
  head_ = 0;
}

RawMessage& MessageQueue::Slot(std::size_t i) {
  if (size_ == slots_.size()) Grow();
  return slots_[(head_ + i) & (slots_.size() - 1)];
}

void MessageQueue::Prepare(std::size_t count, std::size_t bytes) {
  while (slots_.size() < count) Grow();
  for (RawMessage& slot : slots_) slot.reserve(std::min(bytes, kKeptBytes));
}

void MessageQueue::PushFront(std::span<const std::uint8_t> message) {
  Slot(size_); // room for one more
  head_ = (head_ + slots_.size() - 1) & (slots_.size() - 1);
  Store(slots_[head_], message);
  ++size_;
}

void MessageQueue::PopFront() {
  RawMessage& slot = slots_[head_];
  if (slot.capacity() > kKeptBytes) RawMessage().swap(slot);
  else slot.clear();
  head_ = (head_ + 1) & (slots_.size() - 1);
  --size_;
}

void MessageQueue::Clear() {
  while (!empty()) PopFront();
}

const RawMessage& MessageQueue::at(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("MessageQueue::at");
  return (*this)[i];
}

std::size_t FramePacker::Pack(MessageQueue& queue, std::span<std::uint8_t> buffer) {
  std::size_t index = 0;
  while (!queue.empty()) {
    const RawMessage& message = queue.front();
    const std::size_t l = message.size();
    if (index + 4 + l >= MAX_BUFFER_SIZE) break;
    WriteUInt32Le(buffer.data() + index, static_cast<std::uint32_t>(l - 4));
    std::memcpy(buffer.data() + index + 4, message.data(), l);
    index += 4 + l;
    queue.PopFront();
  }
  return index;
}

} // namespace qb
