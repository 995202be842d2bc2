// Making tweens. Every tween is bound to a target object (a component or a game object) and drives one property
// of it through a getter and a setter; it dies silently with its target. The UI layer wraps these for its own
// classes (a panel's alpha, an image's colour, a rect's anchored position, ...).
//
//   Tween t = tween::To<float>(group, [&] { return group.alpha(); }, [&](float a) { group.SetAlpha(a); }, 1.0f, 0.25f);
//   t.SetEase(Ease::OutSine).SetDelay(0.2f).OnComplete([&] { ... });
//   co_await t;   // in a routine: until it completes or is killed
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/core/Vector3.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Lerp.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <type_traits>
#include <utility>

namespace qb::tween {

template <class T> using Getter = std::type_identity_t<std::function<T()>>;
template <class T> using Setter = std::type_identity_t<std::function<void(T)>>;

inline TweenManager& Manager() { return Engine::Current().System<TweenManager>(); }

namespace detail {

template <class T> class PropertyTrack final : public TweenTrack {
public:
  PropertyTrack(std::function<T()> get, std::function<void(T)> set, T to)
      : get_(std::move(get)), set_(std::move(set)), to_(to) {}
  void Begin() override { from_ = get_(); }
  void Apply(float eased, float t) override { set_(t >= 1 ? to_ : Lerp(from_, to_, eased)); }

private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T from_{};
  T to_;
};

// Offsets from the start value through a fixed list of waypoints (computed from a seed, no storage), ending on
// the start value: the shape of shakes and punches.
class WaypointTrack : public TweenTrack {
public:
  WaypointTrack(std::function<Vector3()> get, std::function<void(Vector3)> set, int segments)
      : get_(std::move(get)), set_(std::move(set)), segments_(segments < 1 ? 1 : segments) {}
  void Begin() override { origin_ = get_(); }
  void Apply(float eased, float) override {
    if (eased >= 1) {
      set_(origin_);
      return;
    }
    const float position = eased * static_cast<float>(segments_);
    const int k = static_cast<int>(position);
    set_(origin_ + Lerp(Waypoint(k), Waypoint(k + 1), position - static_cast<float>(k)));
  }

protected:
  // Offset at waypoint k, 0 <= k <= segments; waypoints 0 and `segments` are the start value.
  virtual Vector3 Offset(int k) const = 0;
  int segments() const { return segments_; }

private:
  Vector3 Waypoint(int k) const { return k <= 0 || k >= segments_ ? Vector3{} : Offset(k); }
  std::function<Vector3()> get_;
  std::function<void(Vector3)> set_;
  int segments_;
  Vector3 origin_;
};

class ShakeTrack final : public WaypointTrack {
public:
  ShakeTrack(std::function<Vector3()> get, std::function<void(Vector3)> set, float duration, Vector3 strength,
             int vibrato, float randomness, bool fadeOut, std::uint32_t seed)
      : WaypointTrack(std::move(get), std::move(set), std::max(2, static_cast<int>(std::lround(vibrato * duration)))),
        strength_(strength), randomness_(randomness), fadeOut_(fadeOut), seed_(seed) {}

protected:
  Vector3 Offset(int k) const override {
    // Each waypoint swings to the opposite side of the last one, turned by up to `randomness` degrees.
    Random random;
    random.InitState(static_cast<std::int32_t>(seed_ ^ (static_cast<std::uint32_t>(k) * 0x9E3779B9u)));
    const float degrees = 180.0f * static_cast<float>(k) + random.Range(-randomness_, randomness_);
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float fade = fadeOut_ ? 1.0f - static_cast<float>(k) / static_cast<float>(segments()) : 1.0f;
    return {std::cos(radians) * strength_.x * fade, std::sin(radians) * strength_.y * fade, 0};
  }

private:
  Vector3 strength_;
  float randomness_;
  bool fadeOut_;
  std::uint32_t seed_;
};

class PunchTrack final : public WaypointTrack {
public:
  PunchTrack(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 punch, int vibrato,
             float elasticity)
      : WaypointTrack(std::move(get), std::move(set), std::max(1, vibrato) + 1), punch_(punch),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}

protected:
  Vector3 Offset(int k) const override {
    // Out along the punch, then back past the start by `elasticity` of that, each swing smaller.
    const float decay = 1.0f - static_cast<float>(k - 1) / static_cast<float>(segments() - 1);
    const float side = (k % 2 == 1) ? 1.0f : -elasticity_;
    return punch_ * (decay * side);
  }

private:
  Vector3 punch_;
  float elasticity_;
};

class JumpTrack final : public TweenTrack {
public:
  JumpTrack(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float power, int jumps)
      : get_(std::move(get)), set_(std::move(set)), to_(to), power_(power), jumps_(jumps < 1 ? 1 : jumps) {}
  void Begin() override { from_ = get_(); }
  void Apply(float eased, float) override {
    if (eased >= 1) {
      set_(to_);
      return;
    }
    // A parabola of height `power` per jump, over the straight move from the start to the end.
    const float phase = eased * static_cast<float>(jumps_);
    const float u = phase - std::floor(phase);
    Vector3 value = Lerp(from_, to_, eased);
    value.y += power_ * 4.0f * u * (1.0f - u);
    set_(value);
  }

private:
  std::function<Vector3()> get_;
  std::function<void(Vector3)> set_;
  Vector3 from_;
  Vector3 to_;
  float power_;
  int jumps_;
};

} // namespace detail

// A tween of a property from its value when the delay ends to `to` over `duration` seconds (default ease OutQuad).
template <class T>
Tween To(ObjectRef target, Getter<T> getter, Setter<T> setter, T to, float duration) {
  return Manager().Add<detail::PropertyTrack<T>>(target, duration, Ease::OutQuad, std::move(getter), std::move(setter),
                                                to);
}

// Shakes a position in the x-y plane around its start value and returns to it: about `vibrato` swings per second,
// each up to `strength` (per axis) away, turned by up to `randomness` degrees, shrinking to 0 with `fadeOut`.
Tween Shake(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, float duration, Vector3 strength,
            int vibrato = 10, float randomness = 90, bool fadeOut = true);

// Punches a value (a position or a scale) towards start + `punch` and springs back, `vibrato` swings, each back
// swing `elasticity` (0 ... 1) of the forward one; ends on the start value.
Tween Punch(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, Vector3 punch, float duration,
            int vibrato = 10, float elasticity = 1);

// Moves a position to `to` in `jumps` hops of height `power` (on y).
Tween Jump(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, Vector3 to, float power, int jumps,
           float duration);

inline int KillTweensOf(ObjectRef target, bool complete = false) { return Manager().KillTweensOf(target, complete); }
inline int KillTweensById(TweenId id, bool complete = false) { return Manager().KillTweensById(id, complete); }
inline int PlayingCount() { return Manager().PlayingCount(); }

} // namespace qb::tween

namespace qb {

// Waits until the tween has completed or been killed (a killed tween ends the wait too).
inline auto operator co_await(Tween tween) {
  return WaitUntil([tween] { return !tween.IsActive(); });
}

} // namespace qb
