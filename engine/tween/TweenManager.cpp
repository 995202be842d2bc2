// The tween manager: the pool of tween states, the per-frame pass, kills, and the Tween handle's options.
#include "engine/tween/TweenManager.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"

#include <algorithm>

namespace qb {

// Steps the engine's tweens once a frame and ends them when they finish, are killed or lose their
// target. Acquire readies a pooled state and Add builds its track there; Pass then calls Begin
// once the delay is over and Apply on each step until t reaches 1. Setters and callbacks may kill
// or create tweens meanwhile, so the loops that run them sit between BeginPass and EndPass, and
// Release raises the generation to turn existing handles inert.
TweenManager::TweenManager(Engine& engine) : engine_(engine) {
  hook_ = engine.AddPhaseHook(FramePhase::Tweens, [this] { Pass(); });
}

TweenManager::~TweenManager() = default;

// Clears what the slot's last tween left, its track included, but keeps the generation; the caller
// must build a new track before the tween can step.
TweenManager::State& TweenManager::Acquire(ObjectRef target, float duration, Ease ease) {
  QB_ASSERT_MAIN_THREAD();
  State& s = states_.Acquire();
  s.DestroyTrack();
  s.target = target;
  s.id = {};
  s.createdAt = engine_.Time().time;
  s.delay = 0;
  s.duration = std::max(0.0f, duration);
  s.ease = ease;
  s.begun = false;
  s.onComplete = nullptr;
  return s;
}

int TweenManager::PlayingCount() const {
  int count = 0;
  for (std::size_t i = 0; i < states_.ActiveSlots(); ++i)
    if (const State* s = states_.ActiveAt(i); s && s->target.Get()) ++count;
  return count;
}

TweenManager::State* TweenManager::Lookup(const Tween& tween) {
  // An index and generation mean something only in the pool of the manager that issued them.
  return tween.manager() == this ? states_.Lookup(tween.index(), tween.generation()) : nullptr;
}

void TweenManager::Release(State& s) {
  ++s.generation; // handles go inert at once
  s.target = nullptr;
  // During a pass the state may still be executing (a setter or callback that kills its own tween): it is
  // reused only after the pass.
  states_.Release(s, true);
}

void TweenManager::Kill(State& s, bool complete) {
  if (s.activeSlot < 0) return;
  std::function<void()> callback;
  if (complete && s.target.Get()) {
    // A tween still in its delay has not read its start value, which a shake or punch must return
    // to.
    if (!s.begun) {
      s.begun = true;
      s.track->Begin();
    }
    s.track->Apply(1, 1);
    callback = std::move(s.onComplete);
  }
  // Released before the callback runs: inside it this tween is already over, and killing it again is harmless.
  Release(s);
  s.onComplete = nullptr;
  if (callback) callback();
}

template <class Match> int TweenManager::KillMatching(Match match, bool complete) {
  states_.BeginPass();
  int killed = 0;
  // Read once before the loop, so tweens that callbacks add are not killed as well.
  const std::size_t count = states_.ActiveSlots();
  for (std::size_t i = 0; i < count; ++i) {
    State* s = states_.ActiveAt(i);
    if (!s || !match(*s)) continue;
    Kill(*s, complete);
    ++killed;
  }
  states_.EndPass();
  return killed;
}

int TweenManager::KillTweensOf(ObjectRef target, bool complete) {
  return KillMatching([&](const State& s) { return s.target == target; }, complete);
}

int TweenManager::KillTweensById(TweenId id, bool complete) {
  // 0 is the value of each tween without an id, so matching it would kill all of those.
  if (id.value == 0) return 0;
  return KillMatching([&](const State& s) { return s.id == id; }, complete);
}

void TweenManager::Pass() {
  states_.BeginPass();
  const double now = engine_.Time().time;
  const std::size_t count = states_.ActiveSlots();
  for (std::size_t i = 0; i < count; ++i) {
    State* s = states_.ActiveAt(i);
    if (!s) continue;
    if (!s->target.Get()) {
      Release(*s); // its target is gone: no value, no callback
      continue;
    }
    // With createdAt 10, delay 0.5 and duration 2, a pass at 11 gives elapsed 0.5 and t 0.25,
    // which OutQuad eases to 0.4375.
    const double elapsed = now - s->createdAt - s->delay;
    if (elapsed < 0) continue;
    if (!s->begun) {
      s->begun = true;
      s->track->Begin();
    }
    // A zero duration is never divided by: the tween ends on its first step.
    const float t = s->duration > 0 ? static_cast<float>(std::min(1.0, elapsed / s->duration)) : 1.0f;
    // The setter called by Apply may kill this tween, which raises s->generation; the comparison
    // below then keeps the state from being released a second time.
    const std::uint32_t generation = s->generation;
    s->track->Apply(t >= 1 ? 1.0f : Evaluate(s->ease, t), t);
    if (t >= 1 && s->generation == generation) {
      std::function<void()> callback = std::move(s->onComplete);
      Release(*s);
      if (callback) callback();
    }
  }
  states_.EndPass();
}

// --- Tween handle ---------------------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  if (manager_)
    if (auto* s = manager_->Lookup(*this)) s->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (manager_)
    if (auto* s = manager_->Lookup(*this)) s->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (manager_)
    if (auto* s = manager_->Lookup(*this)) s->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetId(TweenId id) {
  if (manager_)
    if (auto* s = manager_->Lookup(*this)) s->id = id;
  return *this;
}

bool Tween::IsActive() const { return manager_ && manager_->Lookup(*this) != nullptr; }

void Tween::Kill(bool complete) {
  if (manager_)
    if (auto* s = manager_->Lookup(*this)) manager_->Kill(*s, complete);
}

} // namespace qb
