// A checked handle to a running tween, with its options: ease, delay, completion callback and id. Options are set
// right after creation, before the tween's first step (the next Tweens phase). A handle to a tween that has
// completed or been killed is inert: IsActive answers false and the options do nothing.
#pragma once

#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace qb {

class TweenManager;

// Groups tweens for KillTweensById: an integer, or the address of their owner.
struct TweenId {
  std::uintptr_t value = 0; // 0: no id
  TweenId() = default;
  TweenId(std::uintptr_t v) : value(v) {}
  TweenId(const void* owner) : value(reinterpret_cast<std::uintptr_t>(owner)) {}
  friend bool operator==(TweenId, TweenId) = default;
};

class Tween {
public:
  Tween() = default;
  Tween(TweenManager* manager, std::uint32_t index, std::uint32_t generation)
      : manager_(manager), index_(index), generation_(generation) {}

  Tween& SetEase(Ease ease);
  // Seconds of game time before the tween starts; its start value is read when they have passed.
  Tween& SetDelay(float seconds);
  // Runs once when the tween reaches its end (or is completed early); not when it is killed without completing,
  // nor when its target is destroyed.
  Tween& OnComplete(std::function<void()> callback);
  Tween& SetId(TweenId id);

  // Playing or waiting out its delay.
  bool IsActive() const;
  // Stops the tween where it is; with `complete`, first jumps to the end value and runs the callback.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

  TweenManager* manager() const { return manager_; }
  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return generation_; }

private:
  TweenManager* manager_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

} // namespace qb
