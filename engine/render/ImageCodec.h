// Encoding of images as PNG or JPEG (to memory or to a file) and decoding of PNG/JPEG bytes. The SDL layer
// implements it with SDL_image; the file forms are shared and write atomically (temporary file, then rename).
#pragma once

#include "engine/render/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb {

class ImageCodec {
public:
  virtual ~ImageCodec() = default;

  // Empty result (and a logged error) when the image is empty or the encoder fails.
  virtual std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image) = 0;
  // quality 0 ... 100 (clamped). JPEG carries no alpha: the alpha channel is dropped (render textures are opaque).
  virtual std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality) = 0;
  // PNG or JPEG bytes to RGBA. Empty result (and a logged error) on bytes that are not a picture.
  virtual std::optional<Image> Decode(std::span<const std::uint8_t> bytes) = 0;

  bool SavePng(const Image& image, const std::string& path);
  bool SaveJpeg(const Image& image, const std::string& path, int quality);

private:
  // Writes encoded bytes atomically; false (logged) when there are none or the write fails.
  static bool SaveBytes(const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes);
};

} // namespace qb
