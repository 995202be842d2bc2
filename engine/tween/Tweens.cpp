// Shakes, punches and jumps: the tweens whose track is more than a straight line.
#include "engine/tween/Tweens.h"

namespace qb::tween {

namespace {
// Each shake gets its own waypoints; a counter keeps runs reproducible without touching the shared generator.
std::uint32_t NextShakeSeed() {
  static std::uint32_t counter = 0;
  return ++counter * 0x2545F491u;
}
} // namespace

Tween Shake(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, float duration, Vector3 strength,
            int vibrato, float randomness, bool fadeOut) {
  return Manager().Add<detail::ShakeTrack>(target, duration, Ease::Linear, std::move(getter), std::move(setter),
                                          duration, strength, vibrato, randomness, fadeOut, NextShakeSeed());
}

Tween Punch(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, Vector3 punch, float duration,
            int vibrato, float elasticity) {
  return Manager().Add<detail::PunchTrack>(target, duration, Ease::Linear, std::move(getter), std::move(setter), punch,
                                          vibrato, elasticity);
}

Tween Jump(ObjectRef target, Getter<Vector3> getter, Setter<Vector3> setter, Vector3 to, float power, int jumps,
           float duration) {
  return Manager().Add<detail::JumpTrack>(target, duration, Ease::Linear, std::move(getter), std::move(setter), to,
                                         power, jumps);
}

} // namespace qb::tween
