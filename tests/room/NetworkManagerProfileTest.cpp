// The local player's profile from the cloud record: the room profile's clamps and nulls, the worn avatar and an
// item tried on without changing the record; the changes and the operations they queue.
#include "room/wire/AvatarRepresent.h"
#include "engine/core/GameObject.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"
#include "platform/json/JsonRecord.h"
#include "room/FeedbackValueTrackingManager.h"
#include "room/NetworkManager.h"
#include "room/Statics.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// The cloud record and the manager's state are static, so they are reset on both sides of a test:
// before, against leftovers, and after, for the next suite.
class NetworkManagerProfileTest : public ::testing::Test {
protected:
  NetworkManagerProfileTest() { ResetRoomStatics(); }
  ~NetworkManagerProfileTest() override { ResetRoomStatics(); }
};

// Credit is held to 0..100, so 130 gives 100 and -5 gives 0. Likes are positive minus negative,
// never below zero: 5 - 3 gives 2, while 3 - 5 gives 0 and must not wrap round, both counts being
// unsigned. An empty city is written as null, not as an empty string.
TEST_F(NetworkManagerProfileTest, RoomProfileClampsCreditLikesAndWritesNullWithoutCity) {
  struct Case {
    std::int32_t credit;
    std::uint64_t positive, negative;
    const char* city;
    const char* json;
  } cases[] = {{130, 5, 3, "", R"({"id":"","c":100,"l":2,"b":"%s","p":null})"},
               {-5, 3, 5, "杭州", R"({"id":"","c":0,"l":0,"b":"%s","p":"杭州"})"}};
  // The avatar text is computed here and put in place of the %s marker, so the test does not
  // depend on how an avatar is encoded.
  const std::string empty = AvatarRepresent(AvatarSex::Female, {}).ToBase64Str();
  for (const auto& c : cases) {
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.Credit = c.credit;
    // The negative count comes first in FeedBack, the reverse of the order in Case.
    TcbData::myPlayerData.FeedBack = {c.negative, c.positive};
    TcbData::myPlayerData.City = c.city;
    std::string expected = c.json;
    expected.replace(expected.find("%s"), 2, empty);
    EXPECT_EQ(json::ToText(NetworkManager::GetCurrentUserPropertyForGaming()), expected) << c.credit;
  }
}

// Trying an item on replaces one body part in a copy of the worn avatar: hair goes from 13000002
// to 13000007 while the head stays 13000001.
TEST_F(NetworkManagerProfileTest, PreviewTriesOneItemOnACopy) {
  TcbData::myPlayerData.Sex = static_cast<std::uint8_t>(AvatarSex::Male);
  // Equipment is kept per sex, and this entry is the one read while the record's sex is Male.
  TcbData::myPlayerData.Equip[1] = {{static_cast<std::int32_t>(AvatarBodyPart::Hair), 13000002},
                                    {static_cast<std::int32_t>(AvatarBodyPart::Head), 13000001}};
  AvatarItem hat;
  hat.id = 13000007;
  hat.sex = AvatarSex::Male;
  hat.bodyPart = AvatarBodyPart::Hair;
  const AvatarRepresent tried = NetworkManager::GetCurrentRepresent(hat, std::nullopt);
  EXPECT_EQ(tried.hairID, 13000007);
  EXPECT_EQ(tried.headID, 13000001);
  EXPECT_EQ(NetworkManager::GetCurrentRepresent().hairID, 13000002) << "the record is unchanged";
  // An item of the other sex previews that sex's plain avatar; a sex without equipment is the empty avatar.
  hat.sex = AvatarSex::Female;
  EXPECT_EQ(NetworkManager::GetCurrentRepresent(hat, AvatarSex::Female), AvatarRepresent(AvatarSex::Female, {}));
  // Wearing is judged by the record and not by the preview, so the item just tried on does not
  // count as worn.
  EXPECT_FALSE(NetworkManager::IsItemWearing(hat));
  hat.sex = AvatarSex::Male;
  hat.id = 13000002;
  EXPECT_TRUE(NetworkManager::IsItemWearing(hat));
}

// Adds what a change needs: a settings store and a TcbMsg whose queue collects the operations.
// Nothing answers them, so they stay queued and a test can compare the list or call a reply's
// callback by hand.
class ProfileChangeTest : public NetworkManagerProfileTest {
protected:
  ProfileChangeTest() {
    SettingsStore::SetCurrent(&store);
    msg = &driver->CreateObject("tcb").AddComponent<TcbMsg>();
    TcbData::myPlayerData.Sex = static_cast<std::uint8_t>(AvatarSex::Female);
    // Part of the price: together with an item price of 10 it gives the 20 gold that the buying
    // test relies on.
    TcbData::CustomDataConfig.GoldReward = 2;
  }
  ~ProfileChangeTest() override {
    // Destroys the engine and its components, TcbMsg among them, while the store is still the
    // current one. After this line msg points to nothing.
    driver.engine.reset();
    SettingsStore::SetCurrent(nullptr);
  }
  // Only the kinds, in queue order, which is enough to check what was asked for and in which
  // sequence.
  std::vector<OperationType> Queued() const {
    std::vector<OperationType> types;
    for (const auto& request : msg->Queue()) types.push_back(request.OperationType);
    return types;
  }
  // All items made here are hair, so they compete for the same slot and wearing one replaces
  // another.
  static AvatarItem Item(std::int32_t id, AvatarSex sex, std::int32_t price = 10) {
    AvatarItem item;
    item.id = id;
    item.sex = sex;
    item.bodyPart = AvatarBodyPart::Hair;
    item.price = price;
    return item;
  }

  // Declared before the driver and so destroyed after it.
  MemorySettingsStore store;
  test::FrameDriver driver;
  TcbMsg* msg = nullptr;
};

// The record changes at once, without waiting for a reply: right after the call the sex is Male
// and the hair is worn. That is also why repeating the change finds nothing to do and the queue
// stays at two.
TEST_F(ProfileChangeTest, EquipmentOfTheOtherSexChangesSexFirstAndAWornItemQueuesNothing) {
  const AvatarItem hair = Item(13000002, AvatarSex::Male);
  NetworkManager::ChangeEquipment(hair);
  EXPECT_EQ(Queued(), (std::vector<OperationType>{OperationType::ChangeSex, OperationType::ChangeEquip}));
  EXPECT_EQ(NetworkManager::GetCurrentSex(), AvatarSex::Male);
  EXPECT_TRUE(NetworkManager::IsItemWearing(hair));
  NetworkManager::ChangeEquipment(hair);
  NetworkManager::ChangeSex(AvatarSex::Male);
  EXPECT_EQ(Queued().size(), 2u);
}

// The operations that take an id find the item through the catalogue's look-up; without a catalogue, or for an id
// it does not hold, they find nothing and queue nothing.
TEST_F(ProfileChangeTest, IdsAreLookedUpInTheCatalogue) {
  EXPECT_FALSE(NetworkManager::IsItemWearing(13000002)) << "no catalogue";
  NetworkManager::ChangeEquipment(13000002);
  EXPECT_TRUE(Queued().empty());
  // Returns a pointer, so the item is static and outlives the call; nullptr stands for an id that
  // is not held.
  NetworkManager::findCatalogueItem = [](std::int32_t itemID) -> const AvatarItem* {
    static const AvatarItem hair = Item(13000002, AvatarSex::Male);
    return itemID == hair.id ? &hair : nullptr;
  };
  NetworkManager::ChangeEquipment(13000003);
  EXPECT_TRUE(Queued().empty()) << "an id the catalogue does not hold";
  NetworkManager::ChangeEquipment(13000002);
  EXPECT_EQ(Queued(), (std::vector<OperationType>{OperationType::ChangeSex, OperationType::ChangeEquip}));
  EXPECT_TRUE(NetworkManager::IsItemWearing(13000002));
  EXPECT_FALSE(NetworkManager::IsItemWearing(13000003));
}

// The item costs 20 gold, so 20 buys it and leaves 0, while 19 buys nothing and stays 19. An item
// of the other sex is bought but not put on.
TEST_F(ProfileChangeTest, BuyingNeedsTheWholePriceAndWearsOnlyItemsOfTheCurrentSex) {
  struct Case {
    std::int32_t gold;
    AvatarSex sex;
    bool bought, worn;
  } cases[] = {{20, AvatarSex::Female, true, true}, {19, AvatarSex::Female, false, false},
               {20, AvatarSex::Male, true, false}};
  std::int32_t id = 23000001;
  for (const auto& c : cases) {
    TcbData::myPlayerData.Gold = c.gold;
    const std::size_t before = Queued().size();
    // A fresh id for each case, since the record is carried over and an item bought earlier would
    // already count as unlocked.
    const AvatarItem item = Item(++id, c.sex);
    NetworkManager::BuyAndWearEquipment(item);
    EXPECT_EQ(NetworkManager::IsItemUnlocked(item), c.bought) << c.gold;
    EXPECT_EQ(NetworkManager::IsItemWearing(item), c.worn) << c.gold;
    EXPECT_EQ(NetworkManager::GetCurrentGold(), c.bought ? 0 : c.gold);
    // One operation for the purchase and one for wearing it: 2, 0 and 1 for the three cases. The
    // queue keeps growing, hence the difference from before.
    EXPECT_EQ(Queued().size() - before, static_cast<std::size_t>(c.bought) + static_cast<std::size_t>(c.worn));
    EXPECT_EQ(NetworkManager::GetCurrentSex(), AvatarSex::Female) << "buying never changes the sex";
  }
}

// Gold is 10 at the first request, 12 at the second and 15 when the replies arrive. The first
// reply announces 15 - 12 = 3, because the later request has replaced the starting point of 10.
// The second announces 0, so the same 3 gold is not counted twice.
TEST_F(ProfileChangeTest, FeedbackRefreshAnnouncesOnlyTheGoldOfEachReply) {
  test::CapturingLogSink sink;
  driver->CreateObject("feedback").AddComponent<FeedbackValueTrackingManager>();
  TcbData::myPlayerData.Gold = 10;
  FeedbackValueTrackingManager::RequireSync();
  driver.Step();
  ASSERT_EQ(Queued(), std::vector<OperationType>{OperationType::SyncPInfo});
  // A second request before the first reply: each reply counts from the request before it.
  TcbData::myPlayerData.Gold = 12;
  FeedbackValueTrackingManager::RequireSync();
  driver.Step();
  ASSERT_EQ(Queued().size(), 2u);
  TcbData::myPlayerData.Gold = 15; // what the replies bring
  // Calling the callback plays the reply. It carries no gold itself, so the record has to be
  // changed before this line.
  msg->Queue()[0].cb(true);
  driver.Step();
  EXPECT_TRUE(sink.Contains("feedback refreshed: 3 gold since the request"));
  msg->Queue()[1].cb(true);
  driver.Step();
  EXPECT_TRUE(sink.Contains("feedback refreshed: 0 gold since the request")) << "a reply without new gold shows nothing";
}

} // namespace
} // namespace qb
