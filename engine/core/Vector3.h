// A 3D vector for object positions, scales and offsets (z orders nothing on screen but is carried as set).
#pragma once

#include "engine/core/Vector2.h"

#include <cmath>

namespace qb {

// Holds three floats passed by value, with componentwise arithmetic that also works in constant
// expressions; Length is the exception, as it calls std::sqrt. A default vector is all zeros, and
// one made from two numbers or a Vector2 gets z = 0. XY drops z, so a round trip through Vector2
// loses it.
struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

  static constexpr Vector3 One() { return {1, 1, 1}; }
  constexpr Vector2 XY() const { return {x, y}; }

  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  // Compares the floats exactly, without tolerance, so a computed position may differ from its
  // target by a rounding step; a NaN component makes a vector unequal even to itself.
  friend constexpr bool operator==(Vector3 a, Vector3 b) = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

} // namespace qb
