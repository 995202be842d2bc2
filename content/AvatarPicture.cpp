#include "content/AvatarPicture.h"

#include "content/AvatarArt.h"
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cstdint>

namespace qb {

const Image& AvatarPicture::Pixels() const {
  if (!pixels_) pixels_ = draw_ ? draw_() : Image();
  return *pixels_;
}

Sprite AvatarPicture::GetSprite(RenderDevice& device) const {
  if (textureDevice_ != &device) {
    const Image drawn = pixels_ || !draw_ ? Image() : draw_();
    const Image& pixels = pixels_ ? *pixels_ : drawn;
    if (pixels.Empty())
      texture_ = nullptr;
    else if (kind_ == AvatarPictureKind::FigureLayer)
      texture_ = device.CreateTexture(ReduceImage(pixels, avatar_art::kPixelsPerUnit));
    else
      texture_ = device.CreateTexture(pixels);
    textureDevice_ = &device;
  }
  return Sprite{texture_, {}, {}};
}

namespace {

// Colours summed weighted by their alpha: the mean colour of what the pixels show, transparent ones counting for
// nothing.
struct AlphaWeightedSum {
  float r = 0, g = 0, b = 0, a = 0;
  void Add(Rgba8 p) {
    r += static_cast<float>(p.r) * p.a;
    g += static_cast<float>(p.g) * p.a;
    b += static_cast<float>(p.b) * p.a;
    a += p.a;
  }
  // The mean colour with the given alpha; only when something was visible (a > 0).
  Rgba8 Mean(std::uint8_t alpha) const {
    const auto channel = [&](float sum) { return static_cast<std::uint8_t>(sum / a + 0.5f); };
    return {channel(r), channel(g), channel(b), alpha};
  }
};

} // namespace

Image ReduceImage(const Image& pixels, int factor) {
  if (factor <= 1) return pixels;
  Image out(pixels.Width() / factor, pixels.Height() / factor);
  const float samples = static_cast<float>(factor * factor);
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      AlphaWeightedSum sum;
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) sum.Add(pixels.GetPixel(x * factor + dx, y * factor + dy));
      if (sum.a > 0) out.SetPixel(x, y, sum.Mean(static_cast<std::uint8_t>(sum.a / samples + 0.5f)));
    }
  }
  // A transparent pixel next to the picture takes its neighbours' colour (still transparent): a texture sampled
  // between the two then blends towards the picture's edge colour, not towards black.
  const Image reduced = out;
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      if (reduced.GetPixel(x, y).a != 0) continue;
      AlphaWeightedSum sum;
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, out.Height() - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, out.Width() - 1); ++nx)
          sum.Add(reduced.GetPixel(nx, ny));
      if (sum.a > 0) out.SetPixel(x, y, sum.Mean(0));
    }
  }
  return out;
}

} // namespace qb
