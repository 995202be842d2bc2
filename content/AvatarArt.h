// The stand-in avatar art, drawn by our own code: the figure's layout (where each of the thirteen layers sits) and
// a small vocabulary of shapes per layer ("round" heads, "bob" hair, "tee" shirts...) painted in a catalogue
// colour with a darker outline. Shapes are described by signed distances in figure units, so every layer lines up
// with the others at any resolution.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Image.h"
#include "engine/render/RectF.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qb {

// The thirteen stacked images of a painted avatar, back to front.
enum class AvatarLayer : std::uint8_t {
  Background,
  HairBackground,
  LowerBody,
  Socks,
  Shoes,
  Pants,
  Body,
  Head,
  Mouth,
  Eyes,
  Hair,
  Accessory,
  Frame,
};
inline constexpr int kAvatarLayerCount = 13;

namespace avatar_art {

// The figure is 240 x 400 units, origin top-left, y down. Pictures are drawn at two pixels a unit.
inline constexpr float kFigureWidth = 240;
inline constexpr float kFigureHeight = 400;
inline constexpr int kPixelsPerUnit = 2;

// Straight-alpha "over": `src` laid on `dst`.
Color Over(Color dst, Color src);

// Where a layer sits in the figure.
RectF LayerRect(AvatarLayer layer);
std::string_view LayerName(AvatarLayer layer);

// Whether `shape` is one this layer knows how to draw.
bool HasShape(AvatarLayer layer, std::string_view shape);
// The layer's picture of `shape` in `color` (LayerRect size x kPixelsPerUnit); empty when the shape is unknown.
Image Draw(AvatarLayer layer, std::string_view shape, Color color);
// The fixed pictures: the frame over the whole figure and the plain bare legs the icons of lower garments use.
Image DrawFrame();
Image DrawPlainLowerBody();

} // namespace avatar_art
} // namespace qb
