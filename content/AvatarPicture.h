// A catalogue picture made on first use: its pixels come from a drawing function (the art generator, or the icon
// composer), and its texture is uploaded to the render device the first time a view shows it. Shared by every copy
// of the item that holds it. Main thread only.
//
// Figure layers are drawn at two pixels a figure unit, so icons composed from them stay sharp, but no view shows a
// figure larger than about one canvas pixel a unit (the appearance window's preview is the largest): their texture
// has one texel a unit, box filtered from the pixels. The pixels are kept only once something asks for them (icon
// composing, export); a picture that is only shown keeps just its texture.
#pragma once

#include "engine/render/Image.h"
#include "engine/render/Sprite.h"

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class RenderDevice;

enum class AvatarPictureKind {
  // A layer of the figure: texture at one texel a figure unit.
  FigureLayer,
  // An icon: texture at the picture's own pixels.
  Icon,
};

class AvatarPicture {
public:
  explicit AvatarPicture(std::function<Image()> draw, AvatarPictureKind kind = AvatarPictureKind::FigureLayer)
      : draw_(std::move(draw)), kind_(kind) {}

  const Image& Pixels() const;
  // The picture as a sprite on `device`; no texture when the picture is empty.
  Sprite GetSprite(RenderDevice& device) const;

private:
  std::function<Image()> draw_;
  AvatarPictureKind kind_;
  mutable std::optional<Image> pixels_;
  mutable TexturePtr texture_;
  mutable RenderDevice* textureDevice_ = nullptr;
};

using AvatarPicturePtr = std::shared_ptr<const AvatarPicture>;

// `pixels` reduced `factor` times in each direction, each pixel the mean of its factor x factor block weighted by
// alpha (so transparent pixels do not darken edges). Sizes not a multiple of `factor` lose their last partial block.
// Transparent pixels next to the picture take the colour of their neighbours, so filtering does not darken the edge.
Image ReduceImage(const Image& pixels, int factor);

} // namespace qb
