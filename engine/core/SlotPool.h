// A pool of reusable slots reached through checked (index, generation) handles, with an ordered list of the active
// ones that a per-frame pass walks. Slots never move, so pointers to them stay valid while the pool lives; a slot
// released during a pass leaves a hole that the outermost pass closes when it ends, so the walk stays in order and
// never sees a slot twice. Main thread only. `T` has the fields `std::uint32_t index`, `std::uint32_t generation`
// and `std::int32_t activeSlot` (−1 while inactive), which the pool alone writes (the owner may bump `generation`
// further to retire handles early).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb {

template <class T> class SlotPool {
public:
  // A free slot (a new one when none is free) with a new generation, appended to the active list. The caller resets
  // its other fields.
  T& Acquire() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(std::make_unique<T>());
      slots_.back()->index = index;
    }
    T& slot = *slots_[index];
    ++slot.generation;
    slot.activeSlot = static_cast<std::int32_t>(active_.size());
    active_.push_back(&slot);
    return slot;
  }

  // The active slot a handle names, or nullptr once it was released or reused.
  T* Lookup(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    T* slot = slots_[index].get();
    return slot->generation == generation && slot->activeSlot >= 0 ? slot : nullptr;
  }

  // Takes an active slot off the list. With `deferReuse`, a slot released during a pass (whose code may still be
  // running) is handed out again only after the outermost pass has ended.
  void Release(T& slot, bool deferReuse) {
    active_[static_cast<std::size_t>(slot.activeSlot)] = nullptr;
    slot.activeSlot = -1;
    ++holes_;
    (deferReuse && passDepth_ > 0 ? releasedDuringPass_ : free_).push_back(slot.index);
  }

  // A walk over the active list: slots acquired during it are first seen by the next one. Passes may nest.
  void BeginPass() { ++passDepth_; }
  void EndPass() {
    if (--passDepth_ > 0) return;
    free_.insert(free_.end(), releasedDuringPass_.begin(), releasedDuringPass_.end());
    releasedDuringPass_.clear();
    if (holes_ == 0) return;
    std::size_t out = 0;
    for (T* slot : active_) {
      if (!slot) continue;
      slot->activeSlot = static_cast<std::int32_t>(out);
      active_[out++] = slot;
    }
    active_.resize(out);
    holes_ = 0;
  }

  // The active list, holes (nullptr) included; take the size once before a walk.
  std::size_t ActiveSlots() const { return active_.size(); }
  T* ActiveAt(std::size_t i) const { return active_[i]; }
  std::size_t ActiveCount() const { return active_.size() - holes_; }

private:
  std::vector<std::unique_ptr<T>> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> releasedDuringPass_;
  std::vector<T*> active_;
  std::size_t holes_ = 0;
  int passDepth_ = 0;
};

} // namespace qb
