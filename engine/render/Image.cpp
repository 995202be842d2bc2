// RGBA pixel buffer.
#include "engine/render/Image.h"

#include <algorithm>

namespace qb {

// Keeps the pixels as one packed array of four bytes each, row after row without gaps. If either
// side is zero or less, both become zero, so all empty images built here compare equal.
Image::Image(int width, int height, Rgba8 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
  if (width_ == 0 || height_ == 0) {
    width_ = height_ = 0;
    pixels_.clear();
  }
  Fill(fill);
}

Rgba8 Image::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  // In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The cast makes the
  // product size_t, so it does not overflow int.
  const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, Rgba8 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = color.a;
}

void Image::Fill(Rgba8 color) {
  for (std::size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = color.r;
    pixels_[i + 1] = color.g;
    pixels_[i + 2] = color.b;
    pixels_[i + 3] = color.a;
  }
}

} // namespace qb
