// The easing curves.
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace qb {

namespace {

// Turns linear progress into eased progress: Evaluate settles both ends, then picks the curve's
// formula.
float OutBounce(float t) {
  // Four parabolic arcs: the fall to 1, then bounces of height 0.25, 0.0625 and 0.015625.
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    // Centres t on the arc, which dips to 0.75 at 1.5/2.75 and meets 1 at 2/2.75: 7.5625 ·
    // (0.5/2.75)² = 0.25.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

} // namespace

float Evaluate(Ease ease, float t) {
  constexpr float halfPi = std::numbers::pi_v<float> / 2;
  // Keeps the ends exact, free of rounding in sin and cos.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
  case Ease::Linear: return t;
  case Ease::InSine: return 1 - std::cos(t * halfPi);
  case Ease::OutSine: return std::sin(t * halfPi);
  case Ease::OutQuad: return t * (2 - t);
  case Ease::InFlash: return t * t;
  case Ease::OutBounce: return OutBounce(t);
  }
  return t;
}

} // namespace qb
