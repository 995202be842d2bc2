// The instant-messaging layer over a fake client: the application id check, events raised once per item and in
// order, friend requests dropped while nobody listens, a second set-up that does not double the listeners, and the
// system message's text form.
#include "online/IMUtil.h"
#include "online/SystemMessageData.h"
#include "tests/support/FakeImClient.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// The fixture empties the static sign-in fields and installs a fake client that the test and
// IMUtil share, so it can still be scripted and inspected afterwards. Events go in through Deliver
// or Kick, a frame of the driver pumps the client, and IMUtil raises them to whatever is connected
// at that moment. Uninstall runs in the destructor body, before the members go.
class IMUtilTest : public ::testing::Test {
protected:
  IMUtilTest() {
    IMUtil::user_id.clear();
    IMUtil::user_sig.clear();
    IMUtil::sdk_app_id = 0;
    IMUtil::Install(fake);
  }
  ~IMUtilTest() override { IMUtil::Uninstall(); }

  test::FrameDriver driver; // its frames pump the client
  std::shared_ptr<test::FakeImClient> fake = std::make_shared<test::FakeImClient>();
};

TEST_F(IMUtilTest, ApplicationIdMustBeDecimal) {
  EXPECT_FALSE(IMUtil::InitIMSDK("u", "s", "abc"));
  EXPECT_FALSE(IMUtil::InitIMSDK("u", "s", ""));
  // A refused id leaves no trace: neither user nor signature is stored, and the client is not
  // initialised.
  EXPECT_EQ(IMUtil::user_id, "");
  EXPECT_EQ(IMUtil::user_sig, "");
  EXPECT_EQ(fake->initCount, 0);
  // A non-zero result from the client fails the set-up, and the same call succeeds once the result
  // is 0, so a failed start can be retried.
  fake->initResult = 5;
  EXPECT_FALSE(IMUtil::InitIMSDK("u", "s", "1400000000"));
  fake->initResult = 0;
  EXPECT_TRUE(IMUtil::InitIMSDK("u", "s", "1400000000"));
  EXPECT_EQ(IMUtil::sdk_app_id, 1400000000);
  EXPECT_TRUE(IMUtil::Login());
  EXPECT_EQ(fake->calls.back().ids, std::vector<std::string>{"u"});
  fake->refuse["Login"] = im::kNotInitialized;
  EXPECT_FALSE(IMUtil::Login());
}

TEST_F(IMUtilTest, EventsAreRaisedOncePerItemInOrderAndOnlyOnce) {
  ASSERT_TRUE(IMUtil::InitIMSDK("u", "s", "1"));
  ASSERT_TRUE(IMUtil::InitIMSDK("u", "s", "1")); // a retried start-up registers again, not twice
  std::vector<std::string> texts;
  int kicked = 0;
  Connection messages = IMUtil::OnNewMessageReceived.Connect(
      [&](const im::ImMessage& m) { texts.push_back(m.elements.at(0).content); });
  Connection kicks = IMUtil::OnKickedOff.Connect([&] { ++kicked; });
  im::ImMessage a, b, c;
  a.elements = {{im::ElementType::Text, "a"}};
  b.elements = {{im::ElementType::Text, "b"}};
  c.elements = {{im::ElementType::Text, "c"}};
  fake->Deliver(std::vector<im::ImMessage>{a, b, c});
  fake->Deliver(std::vector<im::FriendAddPendency>{{"game", "{}", "x", "X"}}); // nobody listens: dropped
  fake->Kick();
  driver.Step();
  // Were the second set-up to double the listeners, there would be six texts and two kicks here.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(kicked, 1);

  // This listener connects after the frame that dropped the request from "x", so it must see "y"
  // and "z" alone: nothing is kept for late listeners.
  std::vector<std::string> requests;
  Connection listen = IMUtil::OnNewFriendApplicationReceived.Connect(
      [&](const im::FriendAddPendency& p) { requests.push_back(p.friend_add_pendency_identifier); });
  fake->Deliver(std::vector<im::FriendAddPendency>{{"game", "{}", "y", "Y"}, {"game", "{}", "z", "Z"}});
  driver.Step();
  EXPECT_EQ(requests, (std::vector<std::string>{"y", "z"}));
}

// Only the exact texts "1" and "2" are recognised. " 1" is not trimmed and "12" is not read by its
// first digit; both become None, which is written back as "0".
TEST(SystemMessageDataTest, TextForms) {
  struct Case {
    const char* text;
    SystemMessageType type;
    const char* written;
  } cases[] = {{"1", SystemMessageType::FriendAccepted, "1"}, {"2", SystemMessageType::FriendDeleted, "2"},
               {" 1", SystemMessageType::None, "0"},         {"", SystemMessageType::None, "0"},
               {"0", SystemMessageType::None, "0"},          {"12", SystemMessageType::None, "0"}};
  for (const auto& c : cases) {
    const SystemMessageData data(std::string_view(c.text));
    EXPECT_EQ(data.msgType, c.type) << c.text;
    EXPECT_EQ(data.ToJson(), c.written) << c.text;
  }
}

} // namespace
} // namespace qb
