// A catalogue picture made on first use: its pixels come from a drawing function (the art generator, or the icon
// composer), and its texture is uploaded to the render device the first time a view shows it. Shared by every copy
// of the item that holds it. Main thread only.
#pragma once

#include "engine/render/Image.h"
#include "engine/render/Sprite.h"

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class RenderDevice;

class AvatarPicture {
public:
  explicit AvatarPicture(std::function<Image()> draw) : draw_(std::move(draw)) {}

  const Image& Pixels() const;
  // The picture as a sprite on `device`; no texture when the picture is empty.
  Sprite GetSprite(RenderDevice& device) const;

private:
  std::function<Image()> draw_;
  mutable std::optional<Image> pixels_;
  mutable TexturePtr texture_;
  mutable RenderDevice* textureDevice_ = nullptr;
};

using AvatarPicturePtr = std::shared_ptr<const AvatarPicture>;

} // namespace qb
