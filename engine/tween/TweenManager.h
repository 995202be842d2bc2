// The running tweens of an engine. In the Tweens phase of each frame every tween advances by game time, in the
// order the tweens were created (so when two drive one property, the later one wins the frame); tweens created
// during the pass first step in the next frame. A tween whose target no longer exists is dropped silently.
// Main thread only.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/SlotPool.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenTrack.h"

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace qb {

class Engine;

class TweenManager final : public EngineSystem {
public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;

  // A tween of `duration` seconds driving a `Track` made from `args`, tied to `target`; it starts with the next
  // Tweens phase. The track is made in the tween's slot: once the pool has as many slots as tweens ever ran at
  // once, making a tween takes no memory.
  template <class Track, class... Args> Tween Add(ObjectRef target, float duration, Ease ease, Args&&... args);
  // Kills every tween of `target` (or with `id`); with `complete`, each first jumps to its end and runs its
  // callback. Tweens created by those callbacks are left running. Returns how many were killed.
  int KillTweensOf(ObjectRef target, bool complete = false);
  int KillTweensById(TweenId id, bool complete = false);
  // Tweens playing or waiting out their delay (not those whose target has gone since the last pass).
  int PlayingCount() const;

  // For Tween's options.
  struct State;
  State* Lookup(const Tween& tween);
  void Kill(State& state, bool complete);

private:
  State& Acquire(ObjectRef target, float duration, Ease ease);
  void Pass();
  void Release(State& state);
  template <class Match> int KillMatching(Match match, bool complete);

  Engine& engine_;
  SlotPool<State> states_;
  Connection hook_;
};

struct TweenManager::State {
  // Room for the largest track of Tweens.h (a property track of a colour, the shake).
  static constexpr std::size_t kTrackBytes = 160;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { DestroyTrack(); }
  // The previous tween's track lives until its slot is reused (or the pool goes): a setter or callback that kills
  // its own tween is never left running inside a destroyed track.
  void DestroyTrack() {
    if (track) track->~TweenTrack();
    track = nullptr;
  }

  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  std::int32_t activeSlot = -1;
  ObjectRef target;
  TweenId id;
  double createdAt = 0;
  float delay = 0;
  float duration = 0;
  Ease ease = Ease::OutQuad;
  bool begun = false;
  std::function<void()> onComplete;
  TweenTrack* track = nullptr; // made in trackStorage
  alignas(std::max_align_t) unsigned char trackStorage[kTrackBytes];
};

template <class Track, class... Args>
Tween TweenManager::Add(ObjectRef target, float duration, Ease ease, Args&&... args) {
  static_assert(std::is_base_of_v<TweenTrack, Track>, "a tween drives a TweenTrack");
  static_assert(sizeof(Track) <= State::kTrackBytes && alignof(Track) <= alignof(std::max_align_t),
                "the track does not fit a tween's slot: raise State::kTrackBytes");
  State& s = Acquire(target, duration, ease);
  s.track = ::new (static_cast<void*>(s.trackStorage)) Track(std::forward<Args>(args)...);
  return Tween(this, s.index, s.generation);
}

} // namespace qb
