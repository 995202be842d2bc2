// The catalogue file: the shipped one loads whole (every part of both sexes, a dozen items or more each, with
// names, prices and pictures); faulty entries are reported with the item and left out while the rest loads.
#include "content/AvatarCatalogueFile.h"
#include "content/AvatarArt.h"
#include "content/AvatarLayers.h"
#include "tests/content/AvatarFixture.h"
#include "tests/support/CapturingLogSink.h"

namespace qb {
namespace {

using test::AvatarTest;

// Loads the real asset, so an edit to the catalogue that thins out a part or drops a price, text
// or picture fails here with the part or item named.
TEST_F(AvatarTest, ShippedCatalogueCoversEveryPartOfBothSexes) {
  LoadShippedCatalogue();
  for (AvatarSex sex : {AvatarSex::Male, AvatarSex::Female})
    for (int part = 0; part < kAvatarBodyPartCount; ++part)
      EXPECT_GE(AvatarStorage::GetBodyPartCount(sex, static_cast<AvatarBodyPart>(part)), 12)
          << AvatarBodyPartName(static_cast<AvatarBodyPart>(part)) << (sex == AvatarSex::Male ? " male" : " female");
  // The two sexes are kept in separate maps, and both have to be walked.
  for (const AvatarItemMap* map : {&storage->runtimeReferences, &storage->femaleRuntimeReferences})
    for (const AvatarData& item : map->Items()) {
      EXPECT_FALSE(item.name.empty());
      EXPECT_FALSE(item.description.empty());
      EXPECT_GT(item.price, 0);
      EXPECT_TRUE(item.sprite && item.icon) << item.id;
      // The two must agree in both directions: a linked part needs a second picture, and a second
      // picture needs a linked part to be drawn on.
      EXPECT_EQ(item.pairSprite != nullptr, item.linkedBodyPart != AvatarBodyLinkPart::None) << item.id;
    }
}

TEST(AvatarCatalogueFile, ReportsFaultyItemsAndLoadsTheRest) {
  // Item 1 of male collection 1 gets the full id 11000001, which the second item 1 repeats. Item
  // numbers must stay below 1000000: 1000000 would give 12000000, inside collection 2. Collection
  // 10 would likewise reach 20000000, among the female ids.
  const char* text = R"({"collections": [
    {"id": 1, "isMale": true, "items": [
      {"id": 1, "bodyPart": "Head", "name": "圆脸", "price": 80, "description": "d", "sprite": {"shape": "round", "color": "#FBE0C8"}},
      {"id": 2, "bodyPart": "Head", "name": "无图", "price": 80, "sprite": {"shape": "triangle", "color": "#FBE0C8"}},
      {"id": 1, "bodyPart": "Hair", "name": "重号", "price": 80, "sprite": {"shape": "short", "color": "#2E2A3A"}},
      {"id": 1000000, "bodyPart": "Hair", "name": "超号", "price": 80, "sprite": {"shape": "short", "color": "#2E2A3A"}},
      {"id": 3, "bodyPart": "Hair", "linkedBodyPart": "HairBackground", "name": "缺配图", "price": 80,
       "sprite": {"shape": "long", "color": "#2E2A3A"}},
      {"id": 4, "bodyPart": "Wings", "name": "翅膀", "price": 80, "sprite": {"shape": "short", "color": "#2E2A3A"}},
      {"id": 5, "bodyPart": "Hair", "name": "无色", "price": 80, "sprite": {"shape": "short", "color": "blue"}},
      {"id": 6, "bodyPart": "Hair", "linkedBodyPart": "HairBackground", "name": "长发", "price": 150,
       "sprite": {"shape": "long", "color": "#2E2A3A"}, "pairSprite": {"shape": "long", "color": "#2E2A3A"}}
    ]},
    {"id": 10, "isMale": true, "items": []},
    {"id": 1, "isMale": false, "items": [
      {"id": 1, "bodyPart": "Head", "name": "圆脸", "price": 80, "sprite": {"shape": "round", "color": "#FBE0C8"}}
    ]}
  ]})";
  // The sink must exist before the read, because the warnings are logged while the text is being
  // read.
  test::CapturingLogSink log;
  const AvatarCatalogueRead read = ReadAvatarCatalogue(text);
  // Faulty entries do not make the text unreadable; they only shorten the result.
  ASSERT_TRUE(read.readable);
  ASSERT_EQ(read.collections.size(), 2u);
  std::vector<std::int32_t> kept;
  for (const AvatarData& item : read.collections[0].avatarData) kept.push_back(item.id);
  // Six of the eight male items are faulty. The two kept hold their own short numbers here, not
  // the full ids, and stay in file order.
  EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 6}));
  ASSERT_EQ(read.collections[1].avatarData.size(), 1u) << "the same number in a female collection is no repeat";

  // In file order, since each entry is compared with the problem at the same index. Matching is by
  // substring, so a message may say more around it.
  const char* expected[] = {
      "item 2 \"无图\" left out: missing picture \"sprite\": no shape \"triangle\"",
      "item 1 \"重号\" left out: duplicate id 11000001",
      "item 1000000 \"超号\" left out: id out of range",
      "item 3 \"缺配图\" left out: missing picture \"pairSprite\"",
      "item 4 \"翅膀\" left out: unknown body part",
      "item 5 \"无色\" left out: picture \"sprite\" has no colour",
      "collection 10 left out",
  };
  // Stops the test on a wrong count, which would otherwise let the loop read past the end of the
  // problems.
  ASSERT_EQ(read.problems.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_NE(read.problems[i].find(expected[i]), std::string::npos) << read.problems[i];
    EXPECT_TRUE(log.Contains(expected[i], LogLevel::Warning)) << expected[i];
  }
}

TEST(AvatarCatalogueFile, TextThatIsNoCatalogueLoadsNothing) {
  // In turn: empty text, an array at the top, collections that is no array, an array whose entries
  // are no objects, and bytes that are not valid UTF-8. None may throw, and each must report a
  // problem.
  for (const char* text : {"", "[1,2]", "{\"collections\": 5}", "{\"collections\": [1, null, \"x\"]}", "\xff\xfe"}) {
    const AvatarCatalogueRead read = ReadAvatarCatalogue(text);
    EXPECT_TRUE(read.collections.empty()) << text;
    EXPECT_FALSE(read.problems.empty()) << text;
  }
  const AvatarCatalogueRead missing = LoadAvatarCatalogueFile("/nonexistent/avatar_catalogue.json");
  // A file that cannot be opened is told apart from one with faulty entries by this flag.
  EXPECT_FALSE(missing.readable);
  ASSERT_EQ(missing.problems.size(), 1u);
}

TEST(AvatarArt, EveryLayerPictureFitsItsRectAndUnknownShapesDrawNothing) {
  const Image head = avatar_art::Draw(AvatarLayer::Head, "round", Color::White());
  const RectF rect = avatar_art::LayerRect(AvatarLayer::Head);
  // The picture is the layer's rect scaled by kPixelsPerUnit. The cast drops any fraction before
  // the scaling, so the sizes match for rects of whole units.
  EXPECT_EQ(head.Width(), static_cast<int>(rect.width) * avatar_art::kPixelsPerUnit);
  EXPECT_EQ(head.Height(), static_cast<int>(rect.height) * avatar_art::kPixelsPerUnit);
  EXPECT_EQ(head.GetPixel(head.Width() / 2, head.Height() / 2).a, 255) << "the head's middle is filled";
  EXPECT_EQ(head.GetPixel(0, 0).a, 0) << "its corner is clear";
  // Shape names belong to a layer: "short" is valid for hair, yet drawing it as a head gives an
  // empty image instead of a fallback shape.
  EXPECT_TRUE(avatar_art::Draw(AvatarLayer::Head, "short", Color::White()).Empty()) << "hair is no head shape";
  EXPECT_FALSE(avatar_art::HasShape(AvatarLayer::Frame, "round"));
}

} // namespace
} // namespace qb
