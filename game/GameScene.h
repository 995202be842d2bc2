// The game scene: the shell's overlays, the menus, the stage views and the chat laid out on the 1080 x 1920 canvas,
// with the game controller and the view manager wired to them.
#pragma once

#include "content/AvatarCatalogueFile.h"

#include <string>

namespace qb {

class AudioBackend;
class ImageCodec;
class Scene;
namespace ui {
class UiSystem;
}

struct GameSceneOptions {
  AudioBackend* audio = nullptr;   // sound and music; none: silent
  ui::UiSystem* ui = nullptr;      // the background's camera colour; none: the background keeps its own
  std::string storePageURL;        // the update dialog's store page (deployment configuration)
  std::string analyticsAppKey;     // the analytics service's key and channel (settings); no key: not started
  std::string analyticsChannel;
  bool signIn = false;             // run the start-up's sign-in chain (the program does, unless --no-sign-in)
  bool rejoinOffer = true;         // offer the room of the rejoin record at start-up (scripted players rejoin alone)
  ImageCodec* codec = nullptr;     // encodes the snapshot of a reported drawing; none: reports go without it
  std::string avatarCataloguePath = AvatarCatalogueAssetPath(); // the item catalogue file
};

struct GameScene {
  static constexpr const char* kName = "Game";
  static void Build(Scene& scene, const GameSceneOptions& options);
};

} // namespace qb
