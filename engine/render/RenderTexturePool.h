// A pool of equal-sized render textures. A texture handed out is cleared to the pool's colour, so a reused one
// never shows its previous picture; released textures are kept for reuse and never destroyed while the pool lives.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <cstddef>
#include <vector>

namespace qb {

class RenderTexturePool {
public:
  RenderTexturePool(RenderDevice& device, int width, int height, Color clearColor = Color::White());

  // An idle texture (the last released first) or a new one, cleared. nullptr (logged) when the device fails.
  TexturePtr Get();
  // Gives a texture back; one that this pool did not hand out, or that is already idle, is ignored.
  void Release(const TexturePtr& texture);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t IdleCount() const { return idle_.size(); }
  std::size_t InUseCount() const { return inUse_.size(); }

private:
  void ClearTexture(Texture& texture);

  RenderDevice& device_;
  int width_;
  int height_;
  Color clearColor_;
  std::vector<TexturePtr> idle_;
  std::vector<TexturePtr> inUse_;
};

} // namespace qb
