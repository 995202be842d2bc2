// The network manager's friend operations and synchronisations over a fake instant-messaging client: the result
// each per-user code gives, the system messages after a delete or an accept, refusals, the shared flag that runs
// the synchronisations one at a time, and the presence card.
#include "online/FriendListContainer.h"
#include "online/FriendRequestData.h"
#include "online/IMUtil.h"
#include "platform/json/JsonRecord.h"
#include "room/NetworkManager.h"
#include "shell/IErrorHandler.h"
#include "tests/room/RoomClientFixture.h"
#include "tests/support/FakeImClient.h"

#include <gtest/gtest.h>

#include <optional>

namespace qb {
namespace {

// Keeps the codes an operation reports, in order, so a test can tell a failure that was shown from
// one that was passed over in silence.
class RecordingHandler : public IErrorHandler {
public:
  bool IsValid() override { return true; }
  // Ends without waiting and leaves the OutResult untouched, so the operation under test is not
  // held up by a user's answer. The message and the consequence are dropped; these tests compare
  // codes only.
  Routine DisplayErrorToUser(std::int32_t errCode, std::string, ErrorConsequence, OutResult*) override {
    codes.push_back(errCode);
    co_return;
  }
  std::vector<std::int32_t> codes;
};

// Puts the fake client behind IMUtil for the length of one test. A reply set in fake->replies
// beforehand answers a call by itself; without one the call stays open until the test calls
// Answer.
class NetworkManagerFriendsTest : public test::RoomClientFixture {
protected:
  NetworkManagerFriendsTest() {
    FriendListContainer::Reset();
    // The flag is static and outlives a test. Left set by an earlier one, it would keep the
    // synchronisations here waiting.
    NetworkManager::friendListSyncing = false;
    IMUtil::Install(fake);
  }
  // This body runs before the members are destroyed, so the fake is still alive while it is being
  // uninstalled.
  ~NetworkManagerFriendsTest() override {
    IMUtil::Uninstall();
    FriendListContainer::Reset();
  }

  // Runs the operation to its end; the result it reported (none: never called).
  template <class Op> std::optional<bool> RunToEnd(Op op) {
    // Three outcomes must stay apart: true, false and no call at all. A plain bool could not tell
    // a reported failure from a callback that never ran.
    std::optional<bool> result;
    RoutineHandle handle = client->StartRoutine(op([&](bool ok) { result = ok; }));
    // The bound keeps an operation that never finishes from hanging the run. The callback writes
    // to a local by reference, so the routine has to be over before this function returns.
    EXPECT_TRUE(driver.StepUntil([&] { return !handle.IsRunning(); }, 50));
    return result;
  }
  // The per-user result as the service words it: a delete answers with an array of entries, a
  // response to a request with a single object.
  static std::string Entry(std::int32_t code, bool list) {
    const std::string one = json::ToText(im::FriendResultData{code, "", "friend"});
    return list ? "[" + one + "]" : one;
  }
  // Renders each sent text as receiver and text, so "friend:2" means the text 2 went to friend.
  // Other calls are left out, which lets a test compare messages without listing the whole
  // traffic.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : fake->calls)
      if (c.op == "SendText") out.push_back(c.ids.at(0) + ":" + c.text);
    return out;
  }

  std::shared_ptr<test::FakeImClient> fake = std::make_shared<test::FakeImClient>();
  RecordingHandler handler;
};

// A reply carries two codes: completionCode for the call as a whole and entryCode for the one user
// inside its JSON. The remaining fields are what must follow: the reported result, the texts sent
// and the codes shown.
struct EntryCase {
  const char* name;
  bool accept; // false: delete
  std::int32_t completionCode, entryCode;
  bool result;
  std::vector<std::string> texts;
  std::vector<std::int32_t> shown;
};
// WithParamInterface adds the parameter to a fixture that already derives from a test class.
class FriendEntryCodeTest : public NetworkManagerFriendsTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(FriendEntryCodeTest, GivesItsResultAndTellsTheOtherPlayer) {
  const EntryCase& c = GetParam();
  const std::string op = c.accept ? "Respond" : "DeleteFriends";
  // The list form is chosen by the operation: an array for a delete, a single object for an
  // accept.
  fake->replies[op] = {c.completionCode, "desc", Entry(c.entryCode, !c.accept)};
  fake->replies["SendText"] = {};
  // Needed by the accept cases, which look up the new friend's profile after the accept went
  // through.
  fake->replies["Profiles"] = {0, "", R"([{"user_profile_identifier":"friend","user_profile_nick_name":"小明"}])"};
  const auto result = RunToEnd([&](auto done) {
    return c.accept ? NetworkManager::AcceptFriend("friend", &handler, done)
                    : NetworkManager::RemoveFriend("friend", &handler, done);
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Texts(), c.texts);
  EXPECT_EQ(handler.codes, c.shown);
  // An accepted friend is fetched and cached with its profile.
  im::FriendProfile cached;
  // Success alone is not enough here: AcceptOtherEntryStillSettles reports true but sends no text,
  // and the friend must then be absent from the container.
  EXPECT_EQ(FriendListContainer::TryGetFriend("friend", cached), c.accept && !c.texts.empty());
}

// For a delete, entry code 31704 counts like 0, while entry code 1 is shown and fails the
// operation. An accept is more lenient: entry code 5 is shown, yet the result is still true, only
// without the text. A failing completion code decides alone, so 6012 is shown and the entry's 0
// does not rescue the result. The text is 2 after a delete and 1 after an accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FriendEntryCodeTest,
    ::testing::Values(EntryCase{"DeleteOk", false, 0, 0, true, {"friend:2"}, {}},
                      EntryCase{"DeleteNotFriends", false, 0, 31704, true, {"friend:2"}, {}},
                      EntryCase{"DeleteOtherEntry", false, 0, 1, false, {}, {1}},
                      EntryCase{"DeleteCompletionFails", false, 6012, 0, false, {}, {6012}},
                      EntryCase{"AcceptOk", true, 0, 0, true, {"friend:1"}, {}},
                      EntryCase{"AcceptAlreadySettled", true, 0, 30614, true, {"friend:1"}, {}},
                      EntryCase{"AcceptOtherEntryStillSettles", true, 0, 5, true, {}, {5}},
                      EntryCase{"AcceptCompletionFails", true, 6014, 0, false, {}, {6014}}),
    [](const auto& param) { return std::string(param.param.name); });

// A reject shares the Respond call with an accept but must neither message the other player nor
// fetch a profile.
TEST_F(NetworkManagerFriendsTest, RejectSendsNothingAndRefusalsNeverReport) {
  fake->replies["Respond"] = {0, "", Entry(0, false)};
  EXPECT_EQ(RunToEnd([](auto done) { return NetworkManager::RejectFriend("x", nullptr, done); }), true);
  EXPECT_EQ(fake->Count("SendText"), 0);
  EXPECT_EQ(fake->Count("Profiles"), 0);

  // Here the client turns the call down before it starts, so no reply will come. The operations
  // then end without calling back and without showing a code, which is why the expected result is
  // nullopt and not false.
  for (const char* op : {"AddFriend", "DeleteFriends", "Respond"}) fake->refuse[op] = im::kNotLoggedIn;
  EXPECT_EQ(RunToEnd([&](auto d) { return NetworkManager::SendFriendRequest("x", &handler, d); }), std::nullopt);
  EXPECT_EQ(RunToEnd([&](auto d) { return NetworkManager::RemoveFriend("x", &handler, d); }), std::nullopt);
  EXPECT_EQ(RunToEnd([&](auto d) { return NetworkManager::AcceptFriend("x", &handler, d); }), std::nullopt);
  EXPECT_TRUE(handler.codes.empty());
}

// Unlike a refused call, these calls are accepted and complete with an error code. That code is
// shown and the callback gets false; the handler sees both codes in the order of the calls.
TEST_F(NetworkManagerFriendsTest, ARequestOrRejectTheServiceRefusesIsShownAndReportedFailed) {
  fake->replies["AddFriend"] = {6017, "desc", ""};
  fake->replies["Respond"] = {6014, "desc", ""};
  EXPECT_EQ(RunToEnd([&](auto d) { return NetworkManager::SendFriendRequest("x", &handler, d); }), false);
  EXPECT_EQ(RunToEnd([&](auto d) { return NetworkManager::RejectFriend("x", &handler, d); }), false);
  EXPECT_EQ(handler.codes, (std::vector<std::int32_t>{6017, 6014}));
  EXPECT_EQ(fake->Count("SendText"), 0);
}

// The card travels as the text of the AddFriend call. Credit is capped, so 130 arrives as 100, and
// Achievement.Fst becomes golden. The time stays 0 and the room stays unset, in contrast to the
// presence card.
TEST_F(NetworkManagerFriendsTest, FriendRequestCarriesMyCardWithMyId) {
  TcbData::myPlayerData.Credit = 130;
  TcbData::myPlayerData.Achievement.Fst = 3;
  fake->replies["AddFriend"] = {};
  EXPECT_EQ(RunToEnd([](auto d) { return NetworkManager::SendFriendRequest("bob", nullptr, d); }), true);
  FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(fake->calls.at(0).text);
  EXPECT_EQ(card.requesterZELTID, "zelt-me");
  EXPECT_EQ(card.credit, 100);
  EXPECT_EQ(card.golden, 3u);
  EXPECT_EQ(card.lastSyncTime, 0);
  EXPECT_FALSE(card.roomID);
}

// No replies are set in advance, so each call stays open until Answer and the test decides when
// the flag passes on. Three routines start together, but one call at a time may reach the client.
TEST_F(NetworkManagerFriendsTest, SynchronisationsStartedTogetherRunOneAfterAnother) {
  // The third routine refreshes the profiles of known friends, so it needs somebody in the
  // container to ask about.
  FriendListContainer::AddNewFriend({"a"});
  client->StartRoutine(NetworkManager::SyncFriendList());
  client->StartRoutine(NetworkManager::SyncPendingFriendList());
  client->StartRoutine(NetworkManager::UpdateSingleUserProperty(10));
  driver.Step(3);
  // One call after three frames shows the other two routines waiting; a broken flag would give
  // more.
  ASSERT_EQ(fake->calls.size(), 1u);
  EXPECT_FALSE(NetworkManager::IsFriendListDataReady());
  ASSERT_TRUE(fake->Answer("FriendList", {0, "", R"([{"friend_profile_identifier":"a"}])"}));
  driver.Step(3);
  ASSERT_EQ(fake->calls.size(), 2u);
  EXPECT_EQ(fake->calls[1].op, "Pending");
  // A reply that does not decode still frees the flag.
  ASSERT_TRUE(fake->Answer("Pending", {0, "", "not json"}));
  driver.Step(3);
  ASSERT_EQ(fake->calls.size(), 3u);
  // The third routine got its turn although the one before it received text that is not JSON.
  EXPECT_EQ(fake->calls[2].op, "Profiles");
  EXPECT_EQ(fake->calls[2].ids, std::vector<std::string>{"a"});
  ASSERT_TRUE(fake->Answer("Profiles", {0, "", R"([{"user_profile_identifier":"a","user_profile_nick_name":"甲"}])"}));
  driver.Step(3);
  EXPECT_TRUE(NetworkManager::IsFriendListDataReady());
  im::FriendProfile a;
  ASSERT_TRUE(FriendListContainer::TryGetFriend("a", a));
  // The profile reply is merged into the friend already held, inside its nested user profile.
  EXPECT_EQ(a.friend_profile_user_profile.user_profile_nick_name, "甲");

  // With no friends the rolling refresh asks nothing.
  FriendListContainer::Reset();
  // It takes the path with nothing to ask: the count stays at 3 and the flag must still end up
  // clear, or the next synchronisation would wait on it.
  client->StartRoutine(NetworkManager::UpdateSingleUserProperty(10));
  driver.Step(3);
  EXPECT_EQ(fake->calls.size(), 3u);
  EXPECT_FALSE(NetworkManager::friendListSyncing);
}

TEST_F(NetworkManagerFriendsTest, PresenceCardNamesTheRoomAndTheServiceTime) {
  fake->replies["SetSelfProfile"] = {};
  TcbData::myPlayerData.City = "杭州";
  client->StartRoutine(NetworkManager::SyncPropertiesWithIMSDK());
  driver.Step(2);
  // The card is stored as JSON in the face URL of the player's own profile, so reading that field
  // back shows what friends would receive. The requester id is left out here, unlike in a friend
  // request.
  FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(fake->self.faceUrl);
  EXPECT_EQ(card.lastSyncTime, fake->serverTime);
  EXPECT_FALSE(card.roomID);
  EXPECT_FALSE(card.requesterZELTID);
  EXPECT_EQ(fake->self.nickName, "我");
  EXPECT_EQ(fake->self.location, "杭州");

  // The same card once a room is held: the room id comes from roomV3 at the moment the card is
  // built.
  RoomSimpleInfo info;
  info.RoomId = "4321";
  NetworkManager::roomV3 = std::make_shared<RoomV3>(info);
  EXPECT_EQ(NetworkManager::BuildPresenceCard().roomID, "4321");
}

} // namespace
} // namespace qb
