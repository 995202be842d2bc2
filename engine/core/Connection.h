// A scoped subscription: destroying (or resetting) it unsubscribes, so a destroyed listener is never called back.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace qb {

namespace detail {
// What a connection points back to: a signal's shared list of slots.
class SlotOwner {
public:
  virtual ~SlotOwner() = default;
  virtual void Disconnect(std::uint64_t slotId) = 0;
};
} // namespace detail

class Connection {
public:
  Connection() = default;
  Connection(std::weak_ptr<detail::SlotOwner> owner, std::uint64_t slotId)
      : owner_(std::move(owner)), slotId_(slotId) {}
  Connection(Connection&& other) noexcept : owner_(std::move(other.owner_)), slotId_(other.slotId_) {
    other.slotId_ = 0;
  }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      owner_ = std::move(other.owner_);
      slotId_ = std::exchange(other.slotId_, 0);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  // Unsubscribes now; safe when the signal is gone or is being raised (the slot is skipped from then on).
  void Disconnect() {
    if (slotId_ == 0) return;
    if (auto owner = owner_.lock()) owner->Disconnect(slotId_);
    owner_.reset();
    slotId_ = 0;
  }
  bool Connected() const { return slotId_ != 0 && !owner_.expired(); }

private:
  std::weak_ptr<detail::SlotOwner> owner_;
  std::uint64_t slotId_ = 0;
};

} // namespace qb
