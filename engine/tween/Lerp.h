// Linear interpolation of the value types that tweens drive; a tween of another type needs a Lerp overload.
#pragma once

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Color.h"

namespace qb {

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
inline Color Lerp(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

} // namespace qb
