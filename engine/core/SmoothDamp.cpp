// Smooth damping after the critically damped spring of Game Programming Gems 4, 1.10, with a stop at the target.
#include "engine/core/SmoothDamp.h"

#include <algorithm>

namespace qb {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (deltaTime <= 0) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float goal = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = goal + (change + temp) * decay;
  // Never past the target: land on it and stop.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = (output - target) / deltaTime;
  }
  return output;
}

} // namespace qb
