// An RGBA pixel buffer (8 bits a channel, straight alpha, rows top to bottom): read-back results and generated art.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Rgba8.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb {

class Image {
public:
  Image() = default;
  // A width x height image filled with `fill`. Negative sizes give an empty image.
  Image(int width, int height, Rgba8 fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Bytes per row (always width x 4).
  int Pitch() const { return width_ * 4; }

  // Coordinates outside the image read as transparent black and writes there are ignored.
  Rgba8 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba8 color);
  void Fill(Rgba8 color);

  std::uint8_t* Data() { return pixels_.data(); }
  const std::uint8_t* Data() const { return pixels_.data(); }
  std::size_t SizeBytes() const { return pixels_.size(); }

  friend bool operator==(const Image&, const Image&) = default;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

} // namespace qb
