// Easing curves: pure functions from linear progress t in [0, 1] to eased progress, 0 at 0 and 1 at 1.
#pragma once

namespace qb {

enum class Ease {
  Linear,
  InSine,    // 1 - cos(t·π/2): starts slowly
  OutSine,   // sin(t·π/2): ends slowly
  OutQuad,   // t·(2 - t): the default of property tweens
  InFlash,   // t²: an accelerating curve, slow out of the start and at full speed into the end
  OutBounce, // falls to 1 and bounces three times, smaller each time
};

// Precondition: 0 <= t <= 1.
float Evaluate(Ease ease, float t);

} // namespace qb
