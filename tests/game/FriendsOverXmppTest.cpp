// Friends end to end against a real Prosody started by the test: the game under test (controller with its friend
// loops and handlers, network manager, friend caches) signs in over XMPP; a bare XMPP client plays the other
// player. A request made while the game is offline arrives at its sign-in, accepting it tells the other player and
// brings the friend's presence card, the friend's "2" ends the friendship, a stranger's "1" is ignored, and a
// second sign-in of the same account signs the game out.
#include "devserver/im/ProsodyServer.h"
#include "online/FriendListContainer.h"
#include "online/IMUtil.h"
#include "platform/im/XmppImClient.h"
#include "tests/game/GameFlowFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qb {
namespace {

class FriendsOverXmppTest : public test::GameFlowFixture {
protected:
  FriendsOverXmppTest() : server({dir.path(), 0, "localhost"}) {
    server.Start();
    FriendListContainer::Reset();
    NetworkManager::friendListSyncing = false;
    for (const char* id : {kMe, "peer", "stranger"}) EXPECT_TRUE(server.SetAccount(id, std::string("pw-") + id));
    IMUtil::Install(std::make_shared<im::XmppImClient>(Endpoint()));
  }
  ~FriendsOverXmppTest() override {
    IMUtil::Uninstall();
    FriendListContainer::Reset();
  }

  im::XmppEndpoint Endpoint() const { return {"127.0.0.1", server.Port(), server.Domain(), 10}; }

  // A bare client for another player, signed in.
  std::unique_ptr<im::XmppImClient> Player(const std::string& id) {
    auto c = std::make_unique<im::XmppImClient>(Endpoint());
    EXPECT_EQ(c->Init(1, "", ""), 0);
    c->SetListeners({[] {}, [this](const std::vector<im::ImMessage>& m) { peerMessages.insert(peerMessages.end(), m.begin(), m.end()); },
                     [](const std::vector<im::FriendAddPendency>&) {}});
    EXPECT_EQ(Call(*c, [&](im::ImCompletion d) { return c->Login(id, "pw-" + id, d); }).code, 0);
    return c;
  }
  template <class Start> im::ImResult Call(im::XmppImClient& c, Start start) {
    bool done = false;
    im::ImResult result{-1, "", ""};
    EXPECT_EQ(start([&](const im::ImResult& r) {
      result = r;
      done = true;
    }), 0);
    EXPECT_TRUE(PollUntil(c, [&] { return done; }));
    return result;
  }
  // Frames of the game run while another player's client is pumped, for at most a minute of wall time: a bound for
  // a busy machine, where the Prosody round trips and the game's frames under the sanitizers share the cores.
  template <class Done> bool PollUntil(im::XmppImClient& other, Done done) {
    return driver.PollUntil([&] {
      other.Pump();
      return done();
    }, kWallLimitSeconds);
  }

  // The same with the game clock moving a frame at a time, so the game's loops (8 s rounds) come round.
  template <class Done> bool PollAdvancing(im::XmppImClient& other, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWallLimitSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      other.Pump();
      driver.Step();
    }
    return true;
  }

  static constexpr int kWallLimitSeconds = 60;
  test::TempDir dir;
  devserver::ProsodyServer server;
  std::vector<im::ImMessage> peerMessages;
};

TEST_F(FriendsOverXmppTest, RequestAcceptPresenceDeleteStrangerAndSecondSignIn) {
  auto peer = Player("peer");
  FriendRequestData card;
  card.lastSyncTime = peer->GetServerTime();
  card.roomID = "4321";
  card.credit = 88;
  ASSERT_EQ(Call(*peer, [&](im::ImCompletion d) { return peer->SetSelfProfile({"对面", card.ToJson(), "北京", true}, d); }).code, 0);
  FriendRequestData wording;
  wording.requesterZELTID = "peer";
  ASSERT_EQ(Call(*peer, [&](im::ImCompletion d) { return peer->AddFriend(kMe, "game", wording.ToJson(), d); }).code, 0);

  // The game starts (its friend loops wait for the sign-in) and signs in: the stored request arrives.
  StartController();
  ASSERT_TRUE(IMUtil::InitIMSDK(kMe, "pw-zelt-me", "1400000000"));
  ASSERT_TRUE(IMUtil::Login());
  im::FriendAddPendency request;
  ASSERT_TRUE(PollUntil(*peer, [&] { return FriendListContainer::TryGetFriendRequest("peer", request); }));
  EXPECT_EQ(request.friend_add_pendency_nick_name, "对面");
  ASSERT_TRUE(PollUntil(*peer, [] { return NetworkManager::IsFriendListDataReady(); }));

  // Accepting tells the other player and brings the friend with the card: waiting in room 4321.
  std::optional<bool> accepted;
  controller->StartRoutine(NetworkManager::AcceptFriend("peer", nullptr, [&](bool ok) { accepted = ok; }));
  ASSERT_TRUE(PollUntil(*peer, [&] { return accepted.has_value() && !peerMessages.empty(); }));
  EXPECT_TRUE(*accepted);
  EXPECT_EQ(peerMessages[0].elements.at(0).content, "1");
  EXPECT_TRUE(peerMessages[0].senderIsContact);
  // The card comes with the accept's profile read, or (when the other client had not yet approved our request
  // back, so the card was not readable) with the next rolling refresh.
  im::FriendProfile profile;
  ASSERT_TRUE(PollAdvancing(*peer, [&] {
    return FriendListContainer::TryGetFriend("peer", profile) &&
           !profile.friend_profile_user_profile.user_profile_face_url.empty();
  }));
  const FriendRequestData seen =
      FriendRequestData::ConvertFromJsonSafe(profile.friend_profile_user_profile.user_profile_face_url);
  EXPECT_EQ(PresenceOf(seen, IMUtil::Client()->GetServerTime()), FriendPresence::Waiting);
  EXPECT_EQ(profile.friend_profile_user_profile.user_profile_location, "北京");

  // A stranger's "1" changes nothing; the friend's "2" after deleting ends the friendship here.
  auto stranger = Player("stranger");
  ASSERT_EQ(Call(*stranger, [&](im::ImCompletion d) { return stranger->SendText(kMe, "1", true, true, d); }).code, 0);
  std::vector<std::string> deletedBy;
  Connection deleted = controller->OnFriendDeletedByOtherOnline.Connect([&](const std::string& id) { deletedBy.push_back(id); });
  ASSERT_EQ(Call(*peer, [&](im::ImCompletion d) { return peer->DeleteFriends({kMe}, d); }).code, 0);
  ASSERT_EQ(Call(*peer, [&](im::ImCompletion d) { return peer->SendText(kMe, "2", true, true, d); }).code, 0);
  ASSERT_TRUE(PollUntil(*peer, [&] { return !deletedBy.empty(); }));
  EXPECT_EQ(deletedBy, std::vector<std::string>{"peer"});
  EXPECT_FALSE(NetworkManager::HasFriend("peer"));
  EXPECT_FALSE(NetworkManager::HasFriend("stranger"));

  // The same account signing in elsewhere signs the game out.
  auto elsewhere = std::make_unique<im::XmppImClient>(Endpoint());
  ASSERT_EQ(elsewhere->Init(1, "", ""), 0);
  ASSERT_EQ(Call(*elsewhere, [&](im::ImCompletion d) { return elsewhere->Login(kMe, "pw-zelt-me", d); }).code, 0);
  ASSERT_TRUE(PollUntil(*elsewhere, [&] { return controller->gameKickedOff.load(); }));
}

} // namespace
} // namespace qb
