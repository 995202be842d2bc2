// A colour as four floating-point channels in 0 ... 1 (straight, not premultiplied, alpha).
#pragma once

#include "engine/render/Rgba8.h"

#include <algorithm>
#include <cstdint>

namespace qb {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color FromRgba8(Rgba8 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
  }
  // 0xRRGGBBAA.
  static constexpr Color FromHex(std::uint32_t rgba) {
    return FromRgba8({static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
                      static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)});
  }

  // Channels are clamped before rounding, so out-of-range (or HDR) values saturate instead of wrapping.
  constexpr Rgba8 ToRgba8() const { return {Channel(r), Channel(g), Channel(b), Channel(a)}; }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;

private:
  static constexpr std::uint8_t Channel(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
};

} // namespace qb
