// Horizontal and vertical alignment of text inside its rect.
#pragma once

#include <cstdint>

namespace qb::ui {

enum class HorizontalAlignment : std::uint8_t { Left, Center, Right };
enum class VerticalAlignment : std::uint8_t { Top, Middle, Bottom };

} // namespace qb::ui
