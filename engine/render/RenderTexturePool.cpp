// Pool of render textures, cleared when handed out.
#include "engine/render/RenderTexturePool.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb {

RenderTexturePool::RenderTexturePool(RenderDevice& device, int width, int height, Color clearColor)
    : device_(device), width_(width), height_(height), clearColor_(clearColor) {}

TexturePtr RenderTexturePool::Get() {
  TexturePtr texture;
  if (!idle_.empty()) {
    texture = std::move(idle_.back());
    idle_.pop_back();
  } else {
    texture = device_.CreateRenderTarget(width_, height_);
    if (!texture) {
      log::Error("render texture pool: cannot create a {}x{} render texture", width_, height_);
      // Returns before anything is recorded, so a failed creation leaves both lists as they were.
      return nullptr;
    }
  }
  ClearTexture(*texture);
  inUse_.push_back(texture);
  return texture;
}

void RenderTexturePool::Release(const TexturePtr& texture) {
  auto found = std::find(inUse_.begin(), inUse_.end(), texture);
  if (texture == nullptr || found == inUse_.end()) return;
  *found = std::move(inUse_.back());
  // The last entry has taken the released one's slot, so nothing shifts, but inUse_ does not keep
  // hand-out order.
  inUse_.pop_back();
  idle_.push_back(texture);
}

void RenderTexturePool::ClearTexture(Texture& texture) {
  Texture* previous = device_.RenderTarget();
  // Saved before the target changes, because SetRenderTarget resets the clip; the clear then
  // covers the whole texture.
  const auto clip = device_.ClipRect();
  device_.SetRenderTarget(&texture);
  device_.Clear(clearColor_);
  device_.SetRenderTarget(previous);
  // Must follow the switch back to the previous target, which would otherwise drop the caller's
  // clip again.
  device_.SetClipRect(clip);
}

} // namespace qb
