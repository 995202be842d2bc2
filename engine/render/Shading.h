// How a draw call colours its pixels: as given, or desaturated to grey (the "grey" material of images and avatars).
#pragma once

namespace qb {

enum class Shading { Normal, Grey };

} // namespace qb
