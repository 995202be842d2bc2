// The room-player cache and the player look-ups of UserInfo: joiners who left are still named, the left list keeps
// 32, "last_save" survives a restart, the fallbacks, and the local identity and dictionary catalogue.
#include "engine/core/GameObject.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "platform/base64/Base64.h"
#include "platform/json/JsonRecord.h"
#include "room/Statics.h"
#include "room/NetworkManager.h"
#include "room/RoomDataPersistentCache.h"
#include "room/UserInfo.h"
#include "room/wire/AvatarRepresent.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <regex>

namespace qb {
namespace {

// A look told apart by its hair.
std::string Avatar(char fill) {
  AvatarRepresent look;
  // The character's code becomes the hair id, so Avatar('b') and Avatar('y') differ, while two
  // calls with the same character give equal text to compare.
  look.hairID = fill;
  return look.ToBase64Str();
}

// Gives the profile text that a player record carries. The restart test shows its keys: "id", "c"
// for credit, "l" for likes, "b" for the avatar and "p" for the city.
std::string Profile(const std::string& zelt, const std::string& avatar) {
  UserProperties p;
  p.zeltID = zelt;
  p.credit = 80;
  p.likes = 3;
  p.appearanceBase64 = avatar;
  p.city = "杭州";
  return json::ToText(p);
}

class RoomCacheTest : public ::testing::Test {
protected:
  RoomCacheTest() {
    log::SetStderrEnabled(false);
    ResetRoomStatics();
    SettingsStore::SetCurrent(&store);
    room = std::make_shared<RoomRecord>();
    room->id = "4321";
    NetworkManager::roomV3 = std::make_shared<RoomV3>();
    // The fixture and the network manager share this one record, so later edits to its player list
    // reach the look-ups without another assignment.
    NetworkManager::roomV3->RoomInfo = room;
    // The local player joins before the cache exists, so the cache gets no event for it; the saved
    // text in the restart test therefore has an empty "user".
    Join("me", "我", Avatar('m'));
    StartCache();
  }
  ~RoomCacheTest() override {
    ResetRoomStatics();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }

  void StartCache() {
    object = &driver->CreateObject("cache");
    cache = &object->AddComponent<RoomDataPersistentCache>();
    driver.Step();
  }
  void StopCache() {
    driver->Destroy(*object);
    // The destruction is carried through in this frame, and the pointer is cleared afterwards
    // because its component is gone.
    driver.Step();
    cache = nullptr;
  }

  // The server seats a player and the join event follows.
  void Join(const std::string& id, const std::string& name, const std::string& avatar, bool announce = true) {
    auto player = std::make_shared<RoomPlayerRecord>();
    player->id = id;
    player->name = name;
    player->customProfile = Profile("z-" + id, avatar);
    // The event carries only the room and an id, so the player has to be seated first for a
    // listener to find the name and profile.
    room->playerList.push_back(player);
    if (announce) NetworkManager::TriggerOnJoinRoomV3({room, id});
  }
  void Leave(const std::string& id) {
    // Removed before the event goes out, so the cache can't read the name from the room any more
    // and must rely on what it kept from the join.
    std::erase_if(room->playerList, [&](const auto& p) { return p->id == id; });
    NetworkManager::TriggerOnLeaveRoomV3({room, id});
  }

  test::FrameDriver driver;
  test::CapturingLogSink sink;
  MemorySettingsStore store;
  std::shared_ptr<RoomRecord> room;
  GameObject* object = nullptr;
  RoomDataPersistentCache* cache = nullptr;
};

TEST_F(RoomCacheTest, AJoinerWhoLeftIsStillShownByNameAndAvatar) {
  Join("p2", "Bob", Avatar('b'));
  // Joins wait in newUser until the next frame; without this step the player would leave before
  // the cache had taken a copy.
  driver.Step();
  Leave("p2");
  EXPECT_EQ(UserInfo::GetPlayerName("p2"), "Bob");
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p2"), std::make_pair(std::string("Bob"), Avatar('b')));
  EXPECT_EQ(UserInfo::GetPlayerName("me"), "我") << "players in the room come from the room";
}

// Without a join event the cache never hears of the player, so the later leave finds nothing to
// keep and the look-up falls back.
TEST_F(RoomCacheTest, PlayersSeatedBeforeTheLocalJoinAreNotCached) {
  Join("early", "Eve", Avatar('e'), /*announce=*/false);
  driver.Step();
  Leave("early");
  EXPECT_EQ(UserInfo::GetPlayerName("early"), "未知玩家(已退房)");
}

// The left list holds 32, so 33 leaves drop exactly one: p0 goes, p1 becomes the oldest and p32 is
// the newest. One frame takes in all 33 joins.
TEST_F(RoomCacheTest, TheThirtyThirdLeaverPushesTheFirstOut) {
  for (int i = 0; i < 33; ++i) Join("p" + std::to_string(i), "n" + std::to_string(i), Avatar('x'));
  driver.Step();
  for (int i = 0; i < 33; ++i) Leave("p" + std::to_string(i));
  EXPECT_EQ(UserInfo::GetPlayerName("p0"), "未知玩家(已退房)");
  EXPECT_EQ(UserInfo::GetPlayerName("p1"), "n1");
  EXPECT_EQ(UserInfo::GetPlayerName("p32"), "n32");
}

TEST_F(RoomCacheTest, ACacheSurvivesARestartAndARejoin) {
  for (int i = 0; i < 5; ++i) Join("p" + std::to_string(i), "n" + std::to_string(i), Avatar('y'));
  driver.Step();
  for (int i = 0; i < 5; ++i) Leave("p" + std::to_string(i));
  cache->OnApplicationFocus(false);
  EXPECT_EQ(store.saves, 1);
  ASSERT_TRUE(store.HasKey("last_save"));
  const std::string saved = store.GetString("last_save");
  // A rfind from position 0 can match only at the start, so this compares the prefix up to the end
  // of the first left player and says nothing of the other four.
  EXPECT_EQ(saved.rfind(R"({"roomID":"4321","user":{},"leftUsers":[{"id":"p0","name":"n0","property":{"id":"z-p0",)"
                        R"("c":80,"l":3,"b":")" + Avatar('y') + R"(","p":"杭州"}})",
                        0),
            0u)
      << saved;

  StopCache(); // destroy saves again
  EXPECT_EQ(store.saves, 2);
  // The room is cleared before the new component starts, so the names can come only from the
  // store. The rejoined room has the same id, 4321, which links it to the saved entry.
  NetworkManager::roomV3.reset();
  StartCache(); // a restart: the cache is read at start
  NetworkManager::roomV3 = std::make_shared<RoomV3>();
  NetworkManager::roomV3->RoomInfo = room;
  EXPECT_EQ(UserInfo::GetPlayerName("p3"), "n3");
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p4").second, Avatar('y'));

  // The stored list still keeps up to 32 entries as players go on leaving.
  for (int i = 5; i < 40; ++i) Join("p" + std::to_string(i), "n", Avatar('z'));
  driver.Step();
  for (int i = 5; i < 40; ++i) Leave("p" + std::to_string(i));
  UserCache found;
  // Five stored leavers and 35 new ones make 40, so the oldest eight, p0 to p7, are gone and p8 is
  // the first one left.
  EXPECT_FALSE(cache->TryFindUser("4321", "p7", found));
  EXPECT_TRUE(cache->TryFindUser("4321", "p8", found));
  EXPECT_EQ(cache->roomData.at("4321").leftUsers.size(), 32u);
}

TEST_F(RoomCacheTest, AnOversizedStoredLeftListIsTrimmedAtTheNextLeave) {
  RoomDataCache stored;
  stored.roomID = "4321";
  for (int i = 0; i < 40; ++i) stored.leftUsers.push_back({"old" + std::to_string(i), "o", {}});
  store.SetString("last_save", json::ToText(stored));
  cache->Load();
  Join("p1", "n1", Avatar('a'));
  driver.Step();
  Leave("p1");
  // The 40 loaded entries and p1 make 41, so one leave has to remove nine entries, not just one,
  // and keep the newest at the back.
  EXPECT_EQ(cache->roomData.at("4321").leftUsers.size(), 32u);
  EXPECT_EQ(cache->roomData.at("4321").leftUsers.back().id, "p1");
}

TEST_F(RoomCacheTest, UnreadableStoreAndProfilesAreLoggedAndDropped) {
  Join("p2", "Bob", Avatar('b'));
  driver.Step();
  // The text breaks off after its key, so it can't be parsed when the return of focus reads the
  // store again.
  store.SetString("last_save", "{\"roomID\":");
  cache->OnApplicationFocus(true);
  EXPECT_TRUE(sink.Contains("unreadable", LogLevel::Warning));
  EXPECT_EQ(UserInfo::GetPlayerName("p2"), "Bob") << "the in-memory cache is unchanged";

  // The last player in the list is p2. The name is a field of its own, so a bad profile costs the
  // player only the avatar.
  room->playerList.back()->customProfile = "not json";
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p2"), std::make_pair(std::string("Bob"), UserInfo::EmptyAvatar()));
  // "AAAA" is valid base64 but decodes to just 3 bytes, too few for a look of 40.
  room->playerList.back()->customProfile = Profile("z", "AAAA");
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p2").second, UserInfo::EmptyAvatar());
  // 40 bytes whose sex byte is neither female nor male: no look.
  room->playerList.back()->customProfile = Profile("z", base64::Encode(std::string(40, 'b')));
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p2").second, UserInfo::EmptyAvatar());
  // A look with bytes after its 40th is handed on as the look's own text.
  AvatarRepresent male;
  male.sex = AvatarSex::Male;
  male.hairID = 7;
  const auto bytes = male.ToBytes();
  // The profile holds 48 bytes, and the expected text is the encoding of the first 40 alone.
  room->playerList.back()->customProfile = Profile("z", base64::Encode(std::string(bytes.begin(), bytes.end()) + "12345678"));
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("p2").second, male.ToBase64Str());
}

// The two look-ups have different fallback names, one ending in 已退房 and the other in 已离开, and both
// treat an empty id like an unknown one.
TEST_F(RoomCacheTest, LookUpFallbacks) {
  EXPECT_EQ(UserInfo::GetPlayerName(""), "未知玩家(已退房)");
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed(""), std::make_pair(std::string("未知玩家(已离开)"), UserInfo::EmptyAvatar()));
  EXPECT_EQ(UserInfo::GetPlayerName("nobody"), "未知玩家(已退房)");
  EXPECT_EQ(UserInfo::GetPlayerNameAndIconSeed("nobody").first, "未知玩家(已离开)");
  // These 56 base64 characters stand for 42 bytes less 2 for the padding: 40 bytes, the size of a
  // look, all zero.
  EXPECT_EQ(UserInfo::EmptyAvatar(), std::string(54, 'A') + "==");
}

TEST_F(RoomCacheTest, JoinsOutsideTheCurrentRoomAreDropped) {
  auto other = std::make_shared<RoomRecord>();
  other->id = "9999";
  NetworkManager::TriggerOnJoinRoomV3({other, "me"});
  driver.Step();
  EXPECT_EQ(cache->roomData.count("9999"), 0u);
  Join("p2", "Bob", Avatar('b'));
  NetworkManager::roomV3.reset(); // the room is gone before the next frame
  driver.Step();
  // The waiting join is thrown away rather than kept for a later room.
  EXPECT_TRUE(cache->newUser.empty());
  // The temporary lives until the end of the full expression, long enough to serve as the out
  // parameter.
  EXPECT_FALSE(RoomDataPersistentCache::TryFindUserFromCache("4321", "p2", *std::make_unique<UserCache>()));
}

TEST(UserInfoTest, WakesWithTheDefaultDictionaryAndAFiveDigitName) {
  test::FrameDriver driver;
  // No frame is run here, so the defaults have to be set while the component is being added.
  driver->CreateObject("user").AddComponent<UserInfo>();
  EXPECT_EQ(UserInfo::dictionarySelection, (std::vector<std::string>{"随机词库"}));
  EXPECT_TRUE(std::regex_match(UserInfo::userCustomName, std::regex("-?[0-9]{5}"))) << UserInfo::userCustomName;
  // The sign comes on top of the five digits: 42 is padded to 00042, while 65535 already fills
  // them.
  EXPECT_EQ(UserInfo::FormatFiveDigits(-42), "-00042");
  EXPECT_EQ(UserInfo::FormatFiveDigits(7), "00007");
  EXPECT_EQ(UserInfo::FormatFiveDigits(65534), "65534");
  EXPECT_EQ(UserInfo::FormatFiveDigits(-65535), "-65535");
}

TEST(UserInfoTest, CatalogueSortsHotThenNewThenByName) {
  // B is hot and C is new, so "动物" becomes B, C and then A, D by name, while dictionarySelection
  // keeps the order of the reply.
  UserInfo::FillDictionaryCatalogue({{"动物", {"D", "C", "B", "A"}}, {"食物", {"E"}}}, {"B"}, {"C"});
  EXPECT_EQ(UserInfo::dictionarySelection, (std::vector<std::string>{"D", "C", "B", "A", "E"}));
  EXPECT_EQ(UserInfo::dictionarySelectionV2.at("动物"), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(UserInfo::dictionarySelectionV2.at("全部"), (std::vector<std::string>{"B", "C", "A", "D", "E"}));
  UserInfo::FillDictionaryCatalogue({{"食物", {"F"}}}, {}, {});
  // "全部" is rebuilt from the latest reply alone, so the entries of the first call are gone from
  // it.
  EXPECT_EQ(UserInfo::dictionarySelectionV2.at("全部"), (std::vector<std::string>{"F"}));
  EXPECT_TRUE(UserInfo::dictionarySelectionV2.count("动物")) << "a category missing from a later reply stays";
}

// A name in the player record wins over the nickname passed in, which is used only when the
// record's name is empty. The record is static, so the test sets Name before each call instead of
// relying on what an earlier test left.
TEST(UserInfoTest, IdentityFromTheRecordTheStoreUserOrTheDevelopmentAccount) {
  TcbData::myPlayerData.Name = "";
  UserInfo::SetZELTInfo("z1", "昵称");
  EXPECT_EQ(UserInfo::userCustomName, "昵称");
  EXPECT_EQ(UserInfo::zeltID, "z1");
  TcbData::myPlayerData.Name = "小明";
  UserInfo::SetZELTInfo("z2", "昵称");
  EXPECT_EQ(UserInfo::userCustomName, "小明");
  TcbData::myPlayerData.Name = "";
  UserInfo::SetFakeInfo();
  EXPECT_EQ(UserInfo::userCustomName, "U_" + TcbData::fakeZeltId);
  EXPECT_EQ(UserInfo::zeltID, TcbData::fakeZeltId);
}

} // namespace
} // namespace qb
