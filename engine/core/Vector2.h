// A 2D vector for object-space positions and sizes (anchored positions, UI offsets), with the arithmetic tweens use.
#pragma once

#include <cmath>

namespace qb {

struct Vector2 {
  float x = 0;
  float y = 0;

  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  friend constexpr bool operator==(Vector2 a, Vector2 b) = default;

  float Length() const { return std::sqrt(x * x + y * y); }
};

} // namespace qb
