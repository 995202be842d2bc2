// An event with any number of listeners, raised on the main thread only. Listeners subscribe with Connect and stay
// subscribed while the returned Connection lives. A listener added while the signal is being raised is first called
// at the next raise; one removed during a raise is not called again, not even later in that raise. A running
// listener stays alive until it returns, whatever it subscribes, unsubscribes or destroys meanwhile (its own
// connection, other connections, the signal itself).
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/MainThread.h"

#include <functional>
#include <memory>
#include <vector>

namespace qb {

template <class... Args> class Signal {
public:
  using Listener = std::function<void(Args...)>;

  Signal() : core_(std::make_shared<Core>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Connection Connect(Listener listener) {
    QB_ASSERT_MAIN_THREAD();
    std::uint64_t id = ++core_->nextId;
    core_->slots.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return Connection(std::weak_ptr<detail::SlotOwner>(core_), id);
  }

  void operator()(Args... args) const { Raise(args...); }

  void Raise(Args... args) const {
    QB_ASSERT_MAIN_THREAD();
    // Keep the core alive even if a listener destroys the signal's owner.
    std::shared_ptr<Core> core = core_;
    ++core->raising;
    const std::size_t count = core->slots.size();
    for (std::size_t i = 0; i < count; ++i) {
      // Index, not reference: a listener may append, which moves the vector. The listener is held by its own
      // reference, so a running one (and what it captured) outlives any change to the list made while it runs.
      if (core->slots[i].id == 0) continue;
      const std::shared_ptr<Listener> listener = core->slots[i].listener;
      (*listener)(args...);
    }
    if (--core->raising == 0 && core->dead > 0) core->Compact();
  }

  // Drops every listener; their connections become harmless.
  void DisconnectAll() {
    QB_ASSERT_MAIN_THREAD();
    for (auto& slot : core_->slots) slot.id = 0;
    if (core_->raising > 0)
      core_->dead = core_->slots.size();
    else
      core_->Compact();
  }

  bool Empty() const {
    for (const auto& slot : core_->slots)
      if (slot.id != 0) return false;
    return true;
  }

private:
  struct Slot {
    std::uint64_t id; // 0 once disconnected
    std::shared_ptr<Listener> listener;
  };
  struct Core : detail::SlotOwner {
    std::vector<Slot> slots;
    std::uint64_t nextId = 0;
    int raising = 0;
    std::size_t dead = 0;

    void Disconnect(std::uint64_t slotId) override {
      for (auto& slot : slots) {
        if (slot.id != slotId) continue;
        slot.id = 0;
        if (raising > 0) {
          ++dead; // dropped after the raise
        } else {
          Compact();
        }
        return;
      }
    }
    void Compact() {
      std::erase_if(slots, [](const Slot& s) { return s.id == 0; });
      dead = 0;
    }
  };
  std::shared_ptr<Core> core_;
};

} // namespace qb
