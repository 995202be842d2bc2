// PNG and JPEG encoding and decoding through SDL_image, in memory.
#pragma once

#include "engine/render/ImageCodec.h"

namespace qb {

class SdlImageCodec final : public ImageCodec {
public:
  std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image) override;
  std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Image& image, int quality) override;
  std::optional<Image> Decode(std::span<const std::uint8_t> bytes) override;
};

} // namespace qb
