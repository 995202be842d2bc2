// The widget gallery: every user-interface control in the common theme with Chinese captions, shown by the game
// until its own scenes exist, and used by the headless screenshot.
#pragma once

namespace qb {
class RenderDevice;
class Scene;
}

namespace qb::app {

struct GalleryScene {
  static constexpr const char* kName = "Gallery";
  // `device` makes the raw image's picture; without one the raw image stays empty.
  static void Build(Scene& scene, RenderDevice* device);
};

} // namespace qb::app
