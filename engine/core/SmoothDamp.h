// Smooth damping: a critically damped approach of a value to a target that never passes it.
#pragma once

#include <limits>

namespace qb {

// Moves `current` towards `target` over about `smoothTime` seconds for a step of `deltaTime`, reading and
// updating `velocity` (keep it between calls). Speed is capped at `maxSpeed`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());

} // namespace qb
