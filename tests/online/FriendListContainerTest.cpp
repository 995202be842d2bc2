// The friend caches and the presence card: the rolling refresh, marks and their stored form, the pending filter,
// the card's online window and presence states, and cards that do not read.
#include "engine/store/MemorySettingsStore.h"
#include "online/FriendListContainer.h"
#include "online/FriendRequestData.h"
#include "online/TcbData.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using Type = FriendListContainer::FriendListType;

// The tests drive FriendListContainer through static calls, so its caches would leak from one test
// into the next; the fixture therefore calls Reset before and after each one. Friends go in
// through SyncFriendData and come back through List, TryGetFriend and the mark queries, while
// marks pass through the in-memory settings store. The player's own id is "me", which gives the
// pending filter something to compare with. The card tests further down use plain TEST because
// they need none of this state.
class FriendListContainerTest : public ::testing::Test {
protected:
  FriendListContainerTest() {
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    FriendListContainer::Reset();
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.ZeltId = "me";
  }
  ~FriendListContainerTest() override {
    FriendListContainer::Reset();
    // The store is a member and dies after this body, so the global pointer is cleared while the
    // object still exists.
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }
  static std::vector<std::string> List(Type type) {
    std::vector<std::string> ids;
    FriendListContainer::FillCurrentFriendIntoList(ids, type);
    return ids;
  }
  // The ids are padded to two digits, so their text order is also their numeric order: f01, f02,
  // up to f25 in the rolling test.
  static void AddFriends(int count) {
    std::vector<im::FriendProfile> friends;
    for (int i = 1; i <= count; ++i) friends.push_back({fmt::format("f{:02}", i)});
    FriendListContainer::SyncFriendData(friends, true);
  }

  MemorySettingsStore store;
};

TEST_F(FriendListContainerTest, RollingRefreshWalksTheWholeListAndStartsAgain) {
  AddFriends(25);
  std::vector<std::vector<std::string>> batches;
  // With 25 friends and steps of ten the batches hold 10, 10, 5 and 10 ids. The third step runs
  // past the end, so the fourth batch has to equal the first.
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> batch;
    FriendListContainer::FillLoopUpdateUserID(batch, 10);
    batches.push_back(batch);
    FriendListContainer::IncrementLoopUpdateIndex(10);
  }
  EXPECT_EQ(batches[0].front(), "f01");
  EXPECT_EQ(batches[0].back(), "f10");
  EXPECT_EQ(batches[1].front(), "f11");
  // The last batch is short: it is not topped up with ids from the start of the list.
  EXPECT_EQ(batches[2], (std::vector<std::string>{"f21", "f22", "f23", "f24", "f25"}));
  EXPECT_EQ(batches[3], batches[0]);
  EXPECT_TRUE(FriendListContainer::IsFriendListEverSynced());
}

TEST_F(FriendListContainerTest, ProfilesAttachToFriendsAndAddOnlyWhenAllowed) {
  AddFriends(1);
  // With the flag false a profile may only complete a friend already cached: f01 gets its nick
  // name, the stranger is dropped.
  FriendListContainer::SyncFriendData(std::vector<im::UserProfile>{{"f01", "甲"}, {"stranger", "乙"}}, false);
  im::FriendProfile f;
  ASSERT_TRUE(FriendListContainer::TryGetFriend("f01", f));
  EXPECT_EQ(f.friend_profile_user_profile.user_profile_nick_name, "甲");
  EXPECT_FALSE(FriendListContainer::TryGetFriend("stranger", f));
  FriendListContainer::SyncFriendData(std::vector<im::UserProfile>{{"stranger", "乙"}}, true);
  ASSERT_TRUE(FriendListContainer::TryGetFriend("stranger", f));
  EXPECT_EQ(f.friend_profile_add_source, "system_code");
}

TEST_F(FriendListContainerTest, PendingSyncKeepsOnlyCardsOfOtherPlayers) {
  // The first card names another player and stays. The second carries the player's own id and the
  // third is no JSON at all, so both are left out of the list and of the count.
  FriendListContainer::SyncFriendPendingData({{"game", R"({"zi":"other"})", "other", "O"},
                                              {"game", R"({"zi":"me"})", "echo", "E"},
                                              {"game", "not a card", "broken", "B"}},
                                             true);
  EXPECT_EQ(List(Type::PendingRequest), std::vector<std::string>{"other"});
  EXPECT_EQ(FriendListContainer::GetPendencyCount(), 1);
}

TEST_F(FriendListContainerTest, MarksAreStoredPrunedAndSurviveBrokenSettings) {
  EXPECT_TRUE(List(Type::WatchedOnly).empty()) << "nothing before the marks are loaded";
  AddFriends(2);
  FriendListContainer::MarkFriend("f01", true);
  EXPECT_EQ(store.GetString("mark_friends"), R"(["f01"])");
  // Overwriting the stored text behind the container's back makes any further write visible. The
  // list read afterwards still gives f01, so it comes from the marks in memory.
  store.SetString("mark_friends", "sentinel");
  FriendListContainer::MarkFriend("f01", true); // already marked: nothing written
  EXPECT_EQ(store.GetString("mark_friends"), "sentinel");
  EXPECT_EQ(List(Type::WatchedOnly), std::vector<std::string>{"f01"});

  // A friend deleted meanwhile loses the mark at the next load; a broken value gives no marks.
  store.SetString("mark_friends", R"(["f01","f02"])");
  // Reset forgets the loaded marks, so the next sync has to take them from the store again. Only
  // f01 is a friend by then.
  FriendListContainer::Reset();
  AddFriends(1);
  EXPECT_FALSE(FriendListContainer::IsFriendMarkedAsCloseFriend("f02"));
  EXPECT_TRUE(FriendListContainer::IsFriendMarkedAsCloseFriend("f01"));
  // An object, an array of numbers and plain text: the first two are valid JSON of the wrong
  // shape, the last does not parse.
  for (const char* broken : {"{\"a\":1}", "[1,2]", "nonsense"}) {
    store.SetString("mark_friends", broken);
    FriendListContainer::Reset();
    AddFriends(1);
    EXPECT_FALSE(FriendListContainer::IsFriendMarkedAsCloseFriend("f01")) << broken;
  }
}

TEST(FriendRequestDataTest, PresenceFollowsTheCardAgeRoomAndStage) {
  // The time is passed in, so the edge is exact: age 30 is still online and 31 is offline. Age -5
  // is a card stamped five seconds ahead, which counts as online. An empty room text still counts
  // as a room, unlike a missing one.
  const std::int64_t now = 1'800'000'000;
  struct Case {
    std::int64_t age;
    std::optional<std::string> room;
    std::uint8_t stage;
    const char* text;
  } cases[] = {{30, std::nullopt, 0, "闲逛中"}, {31, std::nullopt, 0, "离线中"}, {20, "123", 0, "等待中"},
               {20, "123", 3, "游戏中"},        {0, "", 0, "等待中"},           {-5, std::nullopt, 0, "闲逛中"}};
  for (const auto& c : cases) {
    FriendRequestData card;
    card.lastSyncTime = now - c.age;
    card.roomID = c.room;
    card.gamingState = c.stage;
    EXPECT_STREQ(PresenceText(PresenceOf(card, now)), c.text) << c.age;
  }
}

TEST(FriendRequestDataTest, WritesShortKeysInOrderAndReadsBadCardsAsDefault) {
  FriendRequestData card;
  card.representBase64 = "AAAA";
  card.credit = 90;
  card.lastSyncTime = 7;
  // Fields left unset are written too, numbers as 0 and "i" and "zi" as null, so this text fixes
  // both the order and the presence of the keys.
  EXPECT_EQ(card.ToJson(), R"({"r":"AAAA","c":90,"l":0,"g":0,"s":0,"b":0,"t":0,"i":null,"lt":7,"zi":null})");
  EXPECT_EQ(FriendRequestData::ConvertFromJsonSafe(card.ToJson()).lastSyncTime, 7);
  test::CapturingLogSink sink;
  // The last two texts are well-formed JSON with unfit values. A credit of 300 must give 0; cut
  // down to eight bits it would read 44.
  for (const char* bad : {"", "  ", "{", R"({"c":300})", R"({"r":5})"}) {
    const FriendRequestData read = FriendRequestData::ConvertFromJsonSafe(bad);
    EXPECT_EQ(read.credit, 0) << bad;
    EXPECT_FALSE(read.roomID) << bad;
  }
  EXPECT_TRUE(sink.Contains("转换FriendRequestData时出现了错误"));
}

} // namespace
} // namespace qb
