// The XMPP instant-messaging client against a real Prosody started by the test: friendship both ways with the
// presence card, a request made while the receiver is offline, a second sign-in, a stranger's system text and the
// answers for users that are not friends.
#include "platform/im/ImIds.h"
#include "platform/json/JsonRecord.h"
#include "tests/devserver/ProsodyFixture.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using im::ImCompletion;
using im::ImResult;

// Turns the client's asynchronous JSON answers into plain values the tests can compare. Each
// helper waits for one call through Await and then parses its text, so a test can use the helpers
// inside PollUntil while a change travels between two clients. A completed call tells only about
// the caller's side, so what the other client should see is polled for.
class XmppImClientTest : public test::ProsodyFixture {
protected:
  // An answer that is no JSON array gives an empty list, and an entry that does not fit
  // FriendProfile is left out. An absent friend can therefore also mean an answer that could not
  // be read.
  std::vector<im::FriendProfile> Friends(Client& c) {
    const ImResult r = Await(c, [&](ImCompletion done) { return c.im->GetFriendList(done); });
    EXPECT_EQ(r.code, 0);
    json::Json list;
    std::string error;
    std::vector<im::FriendProfile> out;
    if (!json::Parse(r.json, list, error) || !list.is_array()) return out;
    for (const auto& item : list) {
      im::FriendProfile f;
      if (json::FromJson(item, f, error)) out.push_back(f);
    }
    return out;
  }
  bool HasFriend(Client& c, const std::string& id) {
    for (const auto& f : Friends(c))
      if (f.friend_profile_identifier == id) return true;
    return false;
  }
  im::FriendPendencyCollection Pending(Client& c) {
    const ImResult r = Await(c, [&](ImCompletion done) {
      // Two days back, in ticks since 0001-01-01.
      const std::int64_t since = (c.im->GetServerTime() - 2 * 86400) * 10000000 + 621355968000000000;
      // GetServerTime counts seconds, and a tick is 100 ns. A server time of 1700000000 less
      // 172800 is 1699827200 s, which gives 638354240000000000 ticks. At most 50 requests are
      // asked for, enough for the single one these tests expect.
      return c.im->GetPendingRequests(0, since, 50, done);
    });
    im::FriendPendencyCollection page;
    std::string error;
    EXPECT_TRUE(json::FromText(r.json, page, error)) << error;
    return page;
  }
};

TEST_F(XmppImClientTest, TwoPlayersBefriendSeeEachOthersCardAndDelete) {
  auto alice = SignedIn("alice");
  auto bob = SignedIn("bob");
  // The profile is set before the request because bob's copy of the request is expected to carry
  // alice's nickname.
  ASSERT_EQ(Await(*alice, [&](ImCompletion d) { return alice->im->SetSelfProfile({"爱丽丝", R"({"lt":1})", "上海", true}, d); }).code, 0);

  ASSERT_EQ(Await(*alice, [&](ImCompletion d) { return alice->im->AddFriend("bob", "game", R"({"zi":"alice"})", d); }).code, 0);
  // Alice's completed AddFriend does not mean bob's client has been told, so his callback is
  // polled for.
  ASSERT_TRUE(PollUntil([&] { return !bob->requests.empty(); }));
  EXPECT_EQ(bob->requests[0].friend_add_pendency_identifier, "alice");
  EXPECT_EQ(bob->requests[0].friend_add_pendency_add_wording, R"({"zi":"alice"})");
  EXPECT_EQ(bob->requests[0].friend_add_pendency_nick_name, "爱丽丝");
  EXPECT_EQ(bob->requests[0].friend_add_pendency_add_source, "game");
  ASSERT_EQ(Pending(*bob).pendency_page_pendency_info_array.size(), 1u);
  EXPECT_FALSE(HasFriend(*alice, "bob")) << "a request alone is no friendship";

  // The outcome for alice is read from friend_result_code in the JSON, separate from the code of
  // the call itself.
  const ImResult accepted = Await(*bob, [&](ImCompletion d) {
    return bob->im->RespondFriendRequest("alice", im::FriendResponse::AgreeAndAdd, d);
  });
  im::FriendResultData entry;
  std::string error;
  ASSERT_TRUE(json::FromText(accepted.json, entry, error)) << error;
  EXPECT_EQ(entry.friend_result_code, 0);
  EXPECT_TRUE(Pending(*bob).pendency_page_pendency_info_array.empty());
  // Each client learns of the new friendship on its own, so both lists must agree before the test
  // goes on.
  ASSERT_TRUE(PollUntil([&] { return HasFriend(*alice, "bob") && HasFriend(*bob, "alice"); }));
  EXPECT_TRUE(alice->requests.empty()) << "bob's request back is approved without asking alice";

  // Bob reads alice's card, nickname and city.
  ASSERT_TRUE(PollUntil([&] {
    // The card is the JSON text alice stored as her second profile field, and it comes back
    // unchanged as the face URL. It may reach bob after the friendship does, hence the poll.
    for (const auto& f : Friends(*bob))
      if (f.friend_profile_user_profile.user_profile_face_url == R"({"lt":1})") return true;
    return false;
  }));
  const ImResult profiles = Await(*bob, [&](ImCompletion d) { return bob->im->GetUserProfiles({"alice"}, true, d); });
  EXPECT_NE(profiles.json.find("上海"), std::string::npos) << profiles.json;

  // An online-only system text arrives from a contact.
  ASSERT_EQ(Await(*bob, [&](ImCompletion d) { return bob->im->SendText("alice", "1", true, true, d); }).code, 0);
  ASSERT_TRUE(PollUntil([&] { return !alice->messages.empty(); }));
  EXPECT_EQ(alice->messages[0].sender, "bob");
  EXPECT_EQ(alice->messages[0].elements.at(0).content, "1");
  EXPECT_TRUE(alice->messages[0].senderIsContact);

  // Alice deletes bob: both lists lose the other; a second delete says "not a friend".
  const ImResult removed = Await(*alice, [&](ImCompletion d) { return alice->im->DeleteFriends({"bob"}, d); });
  EXPECT_NE(removed.json.find(R"("friend_result_code":0)"), std::string::npos) << removed.json;
  ASSERT_TRUE(PollUntil([&] { return !HasFriend(*alice, "bob") && !HasFriend(*bob, "alice"); }));
  // The id here is one bob never befriended, so the refusal stands in that user's entry of the
  // JSON.
  const ImResult again = Await(*bob, [&](ImCompletion d) { return bob->im->DeleteFriends({"nobody"}, d); });
  EXPECT_NE(again.json.find(R"("friend_result_code":31704)"), std::string::npos) << again.json;
}

TEST_F(XmppImClientTest, RequestToAnOfflinePlayerArrivesAtItsSignInWithItsWording) {
  // Carol's account has to exist before alice asks, but no client of hers is signed in yet, which
  // makes the request wait on the server.
  ASSERT_TRUE(server.SetAccount("carol", "pw-carol"));
  auto alice = SignedIn("alice");
  // The wording holds characters that XML reserves, so it comes back equal only if it is escaped
  // and unescaped exactly once.
  ASSERT_EQ(Await(*alice, [&](ImCompletion d) { return alice->im->AddFriend("carol", "game", "卡片 <&>", d); }).code, 0);
  // The request is on the server before carol signs in: alice's own roster shows the pending ask.
  ASSERT_EQ(Await(*alice, [&](ImCompletion d) { return alice->im->SetSelfProfile({"A", "", "", true}, d); }).code, 0);

  auto carol = SignedIn("carol");
  // Delivered during sign-in, so the pending query right after it already lists it.
  const auto page = Pending(*carol);
  ASSERT_EQ(page.pendency_page_pendency_info_array.size(), 1u);
  EXPECT_EQ(page.pendency_page_pendency_info_array[0].friend_add_pendency_info_idenitifer, "alice");
  EXPECT_EQ(page.pendency_page_pendency_info_array[0].friend_add_pendency_info_add_wording, "卡片 <&>");
  // The callback is checked apart from the query, as the two report the same request by different
  // ways.
  ASSERT_TRUE(PollUntil([&] { return !carol->requests.empty(); }));

  // Rejected: no friendship on either side, and answering again finds nothing pending.
  const ImResult rejected = Await(*carol, [&](ImCompletion d) {
    return carol->im->RespondFriendRequest("alice", im::FriendResponse::Reject, d);
  });
  EXPECT_NE(rejected.json.find(R"("friend_result_code":0)"), std::string::npos);
  const ImResult twice = Await(*carol, [&](ImCompletion d) {
    return carol->im->RespondFriendRequest("alice", im::FriendResponse::Reject, d);
  });
  EXPECT_NE(twice.json.find(R"("friend_result_code":30614)"), std::string::npos);
  EXPECT_FALSE(HasFriend(*carol, "alice"));
  EXPECT_FALSE(HasFriend(*alice, "carol"));
}

TEST_F(XmppImClientTest, SecondSignInSignsTheFirstOut) {
  auto first = SignedIn("dave");
  auto second = NewClient();
  EXPECT_EQ(Await(*second, [&](ImCompletion d) { return second->im->Login("dave", "pw-dave", d); }).code, 0);
  // The second login can complete before the first client hears that it was replaced.
  ASSERT_TRUE(PollUntil([&] { return first->kicked == 1; }));
  EXPECT_EQ(first->im->GetLoginStatus(), im::LoginStatus::LoggedOut);
  EXPECT_EQ(second->im->GetLoginStatus(), im::LoginStatus::LoggedIn);
  // The replaced client must not sign in again by itself, or the two would keep putting each other
  // out.
  EXPECT_EQ(second->kicked, 0);
  // Calls of the signed-out client are refused at once.
  EXPECT_EQ(first->im->GetFriendList([](const ImResult&) {}), im::kNotLoggedIn);
}

TEST_F(XmppImClientTest, StrangersTextIsMarkedAndWrongPasswordIsRefused) {
  auto erin = SignedIn("erin");
  // The capitals, the space and the non-ASCII letter each rule out the plain form. The receiver
  // must still see the original id as the sender.
  auto mallory = SignedIn("Mallory Ü"); // an id that needs the hex form
  ASSERT_EQ(Await(*mallory, [&](ImCompletion d) { return mallory->im->SendText("erin", "1", true, true, d); }).code, 0);
  ASSERT_TRUE(PollUntil([&] { return !erin->messages.empty(); }));
  EXPECT_EQ(erin->messages[0].sender, "Mallory Ü");
  EXPECT_FALSE(erin->messages[0].senderIsContact);

  auto wrong = NewClient();
  EXPECT_EQ(Await(*wrong, [&](ImCompletion d) { return wrong->im->Login("erin", "not-the-password", d); }).code,
            im::kAuthFailed);
  // Only a login that succeeds replaces a session, so the wrong password leaves erin signed in.
  EXPECT_EQ(erin->kicked, 0);
  // The service's clock is told at sign-in and is close to this machine's.
  EXPECT_NEAR(static_cast<double>(erin->im->GetServerTime()),
              static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()),
              5.0);
}

TEST_F(XmppImClientTest, SignsInAgainWhenTheServerComesBack) {
  auto gina = SignedIn("gina");
  server.Stop();
  // Any state other than LoggedIn will do, since the client may already be trying to connect
  // again.
  ASSERT_TRUE(PollUntil([&] { return gina->im->GetLoginStatus() != im::LoginStatus::LoggedIn; }));
  EXPECT_EQ(gina->im->GetFriendList([](const ImResult&) {}), im::kNotLoggedIn);
  server.Start();
  // The test makes no new Login call: the client must return by itself, unlike one signed out by a
  // second sign-in.
  ASSERT_TRUE(PollUntil([&] { return gina->im->GetLoginStatus() == im::LoginStatus::LoggedIn; }, 20));
  EXPECT_EQ(Await(*gina, [&](ImCompletion d) { return gina->im->GetFriendList(d); }).code, 0);
  // A lost connection must not be reported as being replaced by another sign-in.
  EXPECT_EQ(gina->kicked, 0);
}

TEST(ImIdsTest, UserIdsMapOneToOneOntoLocalParts) {
  struct Case {
    // An empty localpart means the id has no valid form.
    std::string id, localpart;
  } cases[] = {{"zelt_01.a-b", "zelt_01.a-b"}, {"Bob", "~426f62"}, {"a b", "~612062"}, {".x", "~2e78"},
               {"", ""}, {std::string(129, 'a'), ""}};
  for (const auto& c : cases) {
    // One unsuitable character puts the whole id into hex: "Bob" becomes 42 6f 62 after the tilde.
    // A dot is plain inside an id but not at its start, so ".x" becomes 2e 78.
    EXPECT_EQ(im::LocalpartFromUserId(c.id), c.localpart) << c.id;
    if (!c.localpart.empty()) {
      EXPECT_EQ(im::UserIdFromLocalpart(c.localpart), c.id);
    }
  }
  // Decoding accepts just the spelling that encoding produces; otherwise two localparts could name
  // one user.
  EXPECT_FALSE(im::UserIdFromLocalpart("~426F62")) << "upper-case hex is not the written form";
  EXPECT_FALSE(im::UserIdFromLocalpart("~7a")) << "\"z\" is written plain";
  EXPECT_FALSE(im::UserIdFromLocalpart("a b"));
}

} // namespace
} // namespace qb
