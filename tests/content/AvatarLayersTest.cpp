// The painting rules over the thirteen layers: which picture each layer shows for a look, the hair background
// and lower-body links, pants only under a linked body garment, and hidden slots for unknown ids.
#include "content/AvatarLayers.h"
#include "tests/content/AvatarFixture.h"

namespace qb {
namespace {

using test::AvatarTest;
using L = AvatarLayer;

// Paints looks made from the small catalogue and compares, by address, the picture each layer ends
// up showing. The expected pictures are read from the loaded storage, so the catalogue must be
// loaded before the sprite and pair helpers run, and those helpers take only ids it holds. A
// hidden layer counts as null whatever picture it still has, so one comparison covers both
// visibility and content.
const AvatarPicture* Shown(const AvatarLayers& layers, L layer) {
  return layers[layer].shown ? layers[layer].picture.get() : nullptr;
}

TEST_F(AvatarTest, PaintsEachSlotWithItsLinks) {
  LoadCatalogue(test::SmallCatalogue());
  auto sprite = [](std::int32_t id) { return AvatarStorage::TryGetData(id)->sprite.get(); };
  auto pair = [](std::int32_t id) { return AvatarStorage::TryGetData(id)->pairSprite.get(); };

  // A null picture means the layer must be hidden. Ids are runtime ids: body item 3 of male
  // collection 3 is 10,000,000 + 3 x 1,000,000 + 3 = 13000003.
  struct Case {
    const char* name;
    std::int32_t hair, cloth, pants;
    const AvatarPicture* hairBackground;
    const AvatarPicture* lowerBody;
    const AvatarPicture* body;
    const AvatarPicture* pantsShown;
  } cases[] = {
      {"linked body garment: body, its pair below, pants", 13000002, 13000003, 13000004, pair(13000002), pair(13000003),
       sprite(13000003), sprite(13000004)},
      {"cloth item: on the lower body, pants hidden", 13000007, 13000005, 13000004, nullptr, sprite(13000005), nullptr,
       nullptr},
      {"linked body garment without pants", 13000007, 13000003, 0, nullptr, pair(13000003), sprite(13000003), nullptr},
      {"unknown garment: lower body, body and pants hidden", 0, 99, 13000004, nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Fresh layers for each case, so a picture left by the case before cannot satisfy an
    // expectation.
    AvatarLayers layers;
    AvatarRepresent look;
    look.sex = AvatarSex::Male;
    look.hairID = c.hair;
    look.clothID = c.cloth;
    look.pantsID = c.pants;
    look.headID = 13000001;
    look.accessoryID = 10000001;
    look.shoesID = 13000006;
    look.eyeID = 23000017; // a female item: found by the male-first look-up all the same
    look.socksID = 13000099;
    layers.Paint(look);
    EXPECT_EQ(Shown(layers, L::HairBackground), c.hairBackground) << c.name;
    EXPECT_EQ(Shown(layers, L::LowerBody), c.lowerBody) << c.name;
    EXPECT_EQ(Shown(layers, L::Body), c.body) << c.name;
    EXPECT_EQ(Shown(layers, L::Pants), c.pantsShown) << c.name;
    // The test for 0 comes first because sprite(0) would dereference a null look-up.
    EXPECT_EQ(Shown(layers, L::Hair), c.hair ? sprite(c.hair) : nullptr) << c.name;
    EXPECT_EQ(Shown(layers, L::Head), sprite(13000001));
    EXPECT_EQ(Shown(layers, L::Accessory), sprite(10000001));
    EXPECT_EQ(Shown(layers, L::Shoes), sprite(13000006));
    EXPECT_EQ(Shown(layers, L::Eyes), sprite(23000017));
    EXPECT_EQ(Shown(layers, L::Socks), nullptr) << "an id the catalogue lacks hides its slot";
    EXPECT_EQ(Shown(layers, L::Mouth), nullptr) << "0 hides the slot";
  }
}

TEST_F(AvatarTest, RepaintingHidesWhatTheNewLookLacks) {
  LoadCatalogue(test::SmallCatalogue());
  AvatarLayers layers;
  // Shown by hand, so the last expectation would fail if Paint cleared every layer.
  layers.Show(L::Background, std::make_shared<AvatarPicture>(nullptr));
  AvatarRepresent full;
  full.hairID = 13000002;
  full.clothID = 13000003;
  full.pantsID = 13000004;
  layers.Paint(full);
  layers.Paint(AvatarRepresent{});
  // With thirteen layers this checks indexes 1 to 11 and leaves out the first and last.
  for (int i = 1; i < kAvatarLayerCount - 1; ++i)
    EXPECT_FALSE(layers[static_cast<L>(i)].shown) << avatar_art::LayerName(static_cast<L>(i));
  EXPECT_TRUE(layers[L::Background].shown) << "painting never touches the background";
}

} // namespace
} // namespace qb
