// A headless engine with a loaded avatar catalogue: a small catalogue built in code (two collections a sex, one
// with a repeated item), or the catalogue file the game ships.
#pragma once

#include "content/AvatarCatalogueFile.h"
#include "content/AvatarStorage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb::test {

inline AvatarData Item(std::int32_t id, AvatarBodyPart part, AvatarBodyLinkPart link = AvatarBodyLinkPart::None) {
  AvatarData item;
  item.id = id;
  item.bodyPart = part;
  item.linkedBodyPart = link;
  item.name = "item " + std::to_string(id);
  // Each picture is its own object, so tests can tell which one a layer shows.
  item.sprite = std::make_shared<AvatarPicture>(nullptr);
  if (link != AvatarBodyLinkPart::None) item.pairSprite = std::make_shared<AvatarPicture>(nullptr);
  return item;
}

// Male collection 3 (head 1, hair 2 linked to the hair background, body 3 linked to the lower body, pants 4,
// cloth 5, shoes 6, hair 7 without a link) and male collection 0 (accessory 1: its runtime id
// collection 0 is 10,000,001); female collection 3 (head 17, hair 18) and female collection 0 (mouth 1, eye 2, and
// an eye numbered 1 again, which replaces the mouth in its place).
inline std::vector<AvatarDataCollection> SmallCatalogue() {
  using P = AvatarBodyPart;
  using L = AvatarBodyLinkPart;
  AvatarDataCollection male3{true,
                             3,
                             {Item(1, P::Head), Item(2, P::Hair, L::HairBackground), Item(3, P::Body, L::LowerBody),
                              Item(4, P::Pants), Item(5, P::Cloth), Item(6, P::Shoes), Item(7, P::Hair)}};
  AvatarDataCollection male0{true, 0, {Item(1, P::Accessory)}};
  AvatarDataCollection female3{false, 3, {Item(17, P::Head), Item(18, P::Hair)}};
  AvatarData replaced = Item(1, P::Eye);
  replaced.name = "replaced";
  AvatarDataCollection female0{false, 0, {Item(1, P::Mouth), Item(2, P::Eye), replaced}};
  return {male3, male0, female3, female0};
}

class AvatarTest : public ::testing::Test {
protected:
  AvatarStorage& LoadCatalogue(std::vector<AvatarDataCollection> collections) {
    GameObject& object = driver->ActiveScene().CreateObject("Avatars");
    object.SetActive(false);
    storage = &object.AddComponent<AvatarStorage>();
    storage->allCollections = std::move(collections);
    object.SetActive(true);
    driver.Step();
    return *storage;
  }
  AvatarStorage& LoadShippedCatalogue() {
    const auto read =
        LoadAvatarCatalogueFile(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json");
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    return LoadCatalogue(read.collections);
  }

  FrameDriver driver;
  AvatarStorage* storage = nullptr;
};

} // namespace qb::test
