// What a tween does to its property: capture the start when the delay ends, and set the value for a progress.
#pragma once

namespace qb {

class TweenTrack {
public:
  virtual ~TweenTrack() = default;
  // Reads the start value; called once, in the first step after the delay (or on an early Complete).
  virtual void Begin() = 0;
  // Sets the property for eased progress `eased` (linear progress `t`); t is exactly 1 at the end.
  virtual void Apply(float eased, float t) = 0;
};

} // namespace qb
