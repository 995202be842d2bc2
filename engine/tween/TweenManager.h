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

#include <functional>
#include <memory>

namespace qb {

class Engine;

class TweenManager final : public EngineSystem {
public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;

  // A tween of `duration` seconds driving `track`, tied to `target`; it starts with the next Tweens phase.
  Tween Add(ObjectRef target, std::unique_ptr<TweenTrack> track, float duration, Ease ease);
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
  void Pass();
  void Release(State& state);
  template <class Match> int KillMatching(Match match, bool complete);

  Engine& engine_;
  SlotPool<State> states_;
  Connection hook_;
};

struct TweenManager::State {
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
  std::unique_ptr<TweenTrack> track;
};

} // namespace qb
