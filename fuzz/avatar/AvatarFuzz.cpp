// libFuzzer over the avatar text form and painting: the input is read as avatar text (Base64 or not) and, when it
// holds 40 bytes or more, as the decoded bytes themselves; each look is painted on the layers from a small
// catalogue with real pictures and composed into a small picture. Nothing may crash; a look must survive its own
// text form unchanged.
#include "content/AvatarData.h"
#include "content/AvatarLayers.h"
#include "room/wire/AvatarRepresent.h"
#include "content/AvatarStorage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/core/Scene.h"
#include "platform/base64/Base64.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

qb::AvatarData Item(std::int32_t id, qb::AvatarBodyPart part, qb::AvatarBodyLinkPart link, qb::AvatarLayer layer,
                    const char* shape) {
  qb::AvatarData item;
  item.id = id;
  item.bodyPart = part;
  item.linkedBodyPart = link;
  item.name = "fuzz";
  item.sprite = std::make_shared<qb::AvatarPicture>(
      [layer, shape] { return qb::avatar_art::Draw(layer, shape, qb::Color::White()); });
  if (link == qb::AvatarBodyLinkPart::HairBackground)
    item.pairSprite = std::make_shared<qb::AvatarPicture>(
        [] { return qb::avatar_art::Draw(qb::AvatarLayer::HairBackground, "long", qb::Color::White()); });
  if (link == qb::AvatarBodyLinkPart::LowerBody)
    item.pairSprite = std::make_shared<qb::AvatarPicture>(qb::avatar_art::DrawPlainLowerBody);
  return item;
}

void Paint(const qb::AvatarRepresent& look) {
  if (!(qb::AvatarRepresent(look.ToBase64Str()) == look)) __builtin_trap();
  qb::AvatarLayers layers;
  layers.Paint(look);
  layers.Compose({0, 0, qb::avatar_art::kFigureWidth, qb::avatar_art::kFigureHeight}, 12, 20);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace qb;
  log::SetStderrEnabled(false);
  static ManualClock clock;
  EngineConfig config;
  config.clock = &clock;
  // Kept for the whole run and never destroyed: static teardown order at exit would outlive the object registry.
  static Engine& engine = *new Engine(config);
  using P = AvatarBodyPart;
  using L = AvatarBodyLinkPart;
  GameObject& object = engine.ActiveScene().CreateObject("Avatars");
  AvatarStorage& storage = object.AddComponent<AvatarStorage>();
  storage.allCollections = {
      {true,
       1,
       {Item(1, P::Head, L::None, AvatarLayer::Head, "round"),
        Item(2, P::Hair, L::HairBackground, AvatarLayer::Hair, "long"),
        Item(3, P::Body, L::LowerBody, AvatarLayer::Body, "tee"),
        Item(4, P::Pants, L::None, AvatarLayer::Pants, "long")}},
      {false,
       1,
       {Item(1, P::Cloth, L::None, AvatarLayer::LowerBody, "dress"),
        Item(2, P::Eye, L::None, AvatarLayer::Eyes, "round")}},
  };
  clock.Advance(1.0 / 60.0);
  engine.RunFrame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Paint(qb::AvatarRepresent(text));
  if (size >= qb::AvatarRepresent::kByteSize)
    Paint(qb::AvatarRepresent(qb::base64::Encode(std::span<const std::uint8_t>(data, size))));
  return 0;
}
