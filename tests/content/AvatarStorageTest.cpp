// The catalogue: runtime ids, the two maps in catalogue order, counters, routing by id range, random looks.
#include "content/AvatarStorage.h"
#include "engine/core/Random.h"
#include "room/NetworkManager.h"
#include "tests/content/AvatarFixture.h"

namespace qb {
namespace {

using test::AvatarTest;
using P = AvatarBodyPart;

// Checks how loading turns collections into two ordered maps, one a sex, and how the static
// look-ups, part counts, random looks and the network manager read the live storage. LoadCatalogue
// has to come before an item is asked for; one test also covers the time before loading and after
// the storage is destroyed. The tests of random looks seed the shared generator before each draw,
// so a failure can be repeated.
TEST_F(AvatarTest, LoadsRuntimeIdsInCatalogueOrderAndCountsParts) {
  LoadCatalogue(test::SmallCatalogue());
  ASSERT_TRUE(storage->IsReady);
  std::vector<std::int32_t> male, female;
  for (const AvatarData& item : storage->runtimeReferences.Items()) male.push_back(item.id);
  for (const AvatarData& item : storage->femaleRuntimeReferences.Items()) female.push_back(item.id);
  EXPECT_EQ(male, (std::vector<std::int32_t>{13000001, 13000002, 13000003, 13000004, 13000005, 13000006, 13000007,
                                             10000001}));
  // The later item 1 of female collection 0 replaced the mouth in its place.
  EXPECT_EQ(female, (std::vector<std::int32_t>{23000017, 23000018, 20000001, 20000002}));
  EXPECT_EQ(AvatarStorage::TryGetData(20000001)->name, "replaced");
  EXPECT_EQ(AvatarStorage::TryGetData(20000001)->sex, AvatarSex::Female);
  EXPECT_EQ(AvatarStorage::TryGetData(13000001)->sex, AvatarSex::Male);

  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Male, P::Hair), 2);
  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Male, P::Accessory), 1);
  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Female, P::Head), 1);
  // Every item is counted as it loads, the replaced mouth too.
  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Female, P::Mouth), 1);
  // Item 2 and the replacing item 1 are both eyes, so this count agrees with the map, whereas the
  // mouth count above keeps an item the map has lost.
  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Female, P::Eye), 2);

  const auto hair = AvatarStorage::GetPartArray(P::Hair, true);
  ASSERT_EQ(hair.size(), 2u);
  // Each entry pairs a runtime id with its item, in catalogue order; hair with a link and hair
  // without one are listed alike.
  EXPECT_EQ(hair[0].first, 13000002);
  EXPECT_EQ(hair[1].first, 13000007);
  std::vector<AvatarData> heads;
  AvatarStorage::TryGetDataOfPart(AvatarSex::Female, P::Head, heads);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].id, 23000017);
}

TEST_F(AvatarTest, RoutesIdsToTheMapOfTheirRange) {
  // The two ranges meet here: 10,000,000 + 9 x 1,000,000 + 999,999 = 19999999 is the last male id,
  // and item 0 of female collection 0 follows at 20000000.
  AvatarDataCollection edgeMale{true, 9, {test::Item(999999, P::Head)}};
  AvatarDataCollection edgeFemale{false, 0, {test::Item(0, P::Head), test::Item(5, P::Head)}};
  LoadCatalogue({edgeMale, edgeFemale});
  struct Case {
    std::int32_t id;
    bool found;
  } cases[] = {{19999999, true}, {20000000, true}, {20000005, true}, {5, false},
               {0, false},       {-1, false},      {10000000, false}};
  // 0 and 5 miss although items carry those numbers in the catalogue, because the maps are keyed
  // by runtime id. 10000000 is in the male range, but no item was loaded there.
  for (const Case& c : cases) EXPECT_EQ(AvatarStorage::TryGetData(c.id) != nullptr, c.found) << c.id;
  // By sex, only that sex's map is asked; TryGet asks both.
  EXPECT_EQ(AvatarStorage::TryGetData(AvatarSex::Female, 19999999), nullptr);
  EXPECT_NE(storage->TryGet(20000000), nullptr);
  EXPECT_NE(AvatarStorage::TryGetSprite(19999999), nullptr);
}

TEST_F(AvatarTest, NothingIsFoundWithoutACatalogue) {
  EXPECT_EQ(AvatarStorage::TryGetData(13000001), nullptr);
  EXPECT_EQ(AvatarStorage::TryGetSprite(13000001), nullptr);
  EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Male, P::Head), 0);
  // Without a storage the result is a default look, not an error.
  EXPECT_EQ(AvatarStorage::RandomGenerate(true), AvatarRepresent{});
  EXPECT_EQ(NetworkManager::CatalogueItem(13000001), nullptr);
  LoadCatalogue(test::SmallCatalogue());
  EXPECT_TRUE(AvatarStorage::instanceExist);
  // The network manager's operations that take an id look it up in the live catalogue.
  ASSERT_NE(AvatarStorage::TryGetData(13000001), nullptr);
  // This compares addresses. Two null results would be equal too, which is why the look-up is
  // asserted non-null first.
  EXPECT_EQ(NetworkManager::CatalogueItem(13000001), AvatarStorage::TryGetData(13000001));
  Destroy(storage->gameObject());
  // The step lets the destruction take effect before the look-ups are expected to miss.
  driver.Step();
  EXPECT_FALSE(AvatarStorage::instanceExist);
  EXPECT_EQ(AvatarStorage::TryGetData(13000001), nullptr);
  EXPECT_EQ(NetworkManager::CatalogueItem(13000001), nullptr);
}

TEST_F(AvatarTest, RandomLooksFollowTheClothRuleAndRepeatForASeed) {
  LoadShippedCatalogue();
  int withCloth = 0;
  for (std::int32_t seed = 0; seed < 200; ++seed) {
    Random::Shared().InitState(seed);
    // Even seeds draw male looks and odd seeds female ones, a hundred of each.
    const bool male = seed % 2 == 0;
    const AvatarRepresent look = AvatarStorage::RandomGenerate(male);
    // The look's own sex field is Female for both values of male, so the sex that was drawn is
    // read from the garment's catalogue item below.
    EXPECT_EQ(look.sex, AvatarSex::Female);
    const AvatarData* cloth = AvatarStorage::TryGetData(look.clothID);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->sex, male ? AvatarSex::Male : AvatarSex::Female);
    for (std::int32_t id : {look.headID, look.hairID, look.mouthID, look.eyeID, look.shoesID})
      EXPECT_NE(AvatarStorage::TryGetData(id), nullptr) << "slots that may not be empty";
    // This agrees with painting: a Cloth item covers the lower body and needs no pants, while a
    // Body garment needs a pants item under it.
    if (cloth->bodyPart == P::Cloth) {
      ++withCloth;
      EXPECT_EQ(look.pantsID, 0);
    } else {
      EXPECT_EQ(cloth->bodyPart, P::Body);
      EXPECT_NE(AvatarStorage::TryGetData(look.pantsID), nullptr);
    }
  }
  // Both bounds are strict, so each branch above must have run at least once.
  EXPECT_GT(withCloth, 0);
  EXPECT_LT(withCloth, 200);

  Random::Shared().InitState(42);
  const AvatarRepresent first = AvatarStorage::RandomGenerate(false);
  // Seeding again restarts the sequence; without it the second look would come from later numbers.
  Random::Shared().InitState(42);
  EXPECT_EQ(AvatarStorage::RandomGenerate(false), first);
}

TEST_F(AvatarTest, RandomLooksWithoutClothItemsDrawABodyAndPants) {
  LoadCatalogue(test::SmallCatalogue());
  // The male map is emptied and refilled by hand, because loading the catalogue brought in the
  // Cloth item.
  storage->runtimeReferences = {};
  const auto catalogue = test::SmallCatalogue();
  for (const AvatarData& item : catalogue[0].avatarData) {
    if (item.bodyPart == P::Cloth) continue;
    AvatarData copy = item;
    // The catalogue still holds the short numbers, so the runtime id is built again: item 4
    // becomes 13000004.
    copy.id = AvatarRuntimeId(item.id, 3, true);
    storage->runtimeReferences.Put(copy);
  }
  // One body, one pants and one head item remain, so every seed must give the same ids for them.
  for (std::int32_t seed = 0; seed < 20; ++seed) {
    Random::Shared().InitState(seed);
    const AvatarRepresent look = AvatarStorage::RandomGenerate(true);
    EXPECT_EQ(look.clothID, 13000003);
    EXPECT_EQ(look.pantsID, 13000004);
    EXPECT_EQ(look.headID, 13000001);
    EXPECT_EQ(look.mouthID, 0) << "no mouth items: none";
  }
}

} // namespace
} // namespace qb
