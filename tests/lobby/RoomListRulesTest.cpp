// The room list's pure rules: the invitation read from the clipboard, the credit gates, the early fetch and the
// page count.
#include "lobby/RoomListRules.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(RoomListRules, InvitationTexts) {
  struct Case {
    const char* text;
    std::optional<std::string> roomId;
  };
  const Case cases[] = {
      {"123456789", "123456789"},
      {"abcdefghi", "abcdefghi"},         // any 9 characters
      {"房间号一二三四五六", "房间号一二三四五六"}, // counted in characters, not bytes
      {"快来玩[@12345@]吧", "12345"},       // five between the markers
      {"快来玩[@1234@]吧", std::nullopt},   // four are too few
      {"x[@ABCDE@] [@zz@]", "ABCDE"},      // the first of each marker
      {"@] then [@12345", std::nullopt},   // the opening after the closing
      {"[@12345", std::nullopt},
      {"", std::nullopt},
      {"12345678", std::nullopt},
      {"[@123456789012345678901234567890123@]", std::nullopt}, // longer than any room number
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInvitation(c.text), c.roomId) << c.text;
}

TEST(RoomListRules, CreditGates) {
  using K = GateVerdict::Kind;
  struct Case {
    GateAction action;
    int credit;
    K kind;
    int limit;
  };
  const Case cases[] = {
      {GateAction::Join, 49, K::Block, 50},       {GateAction::Join, 50, K::Offer, 50},
      {GateAction::Join, 74, K::Offer, 50},       {GateAction::Join, 75, K::Pass, 50},
      {GateAction::Create, 49, K::Block, 50},     {GateAction::Create, 75, K::Offer, 50},
      {GateAction::Create, 79, K::Offer, 50},     {GateAction::Create, 80, K::Pass, 50},
      {GateAction::RandomJoin, 74, K::Block, 75}, {GateAction::RandomJoin, 75, K::Offer, 75},
      {GateAction::RandomJoin, 79, K::Offer, 75}, {GateAction::RandomJoin, 80, K::Pass, 75},
  };
  for (const Case& c : cases) {
    const GateVerdict v = CreditGate(c.action, c.credit);
    EXPECT_EQ(v.kind, c.kind) << static_cast<int>(c.action) << " at " << c.credit;
    if (c.kind == K::Block) {
      EXPECT_EQ(v.limit, c.limit);
    }
  }
}

TEST(RoomListRules, EarlyFetchAndPages) {
  EXPECT_TRUE(NeedFetchOnNext(1, 12));  // 6 >= 6
  EXPECT_FALSE(NeedFetchOnNext(1, 14)); // 6 < 7
  EXPECT_TRUE(NeedFetchOnNext(1, 13));  // 6 >= 6
  EXPECT_EQ(PageCount(0), 1);
  EXPECT_EQ(PageCount(6), 1);
  EXPECT_EQ(PageCount(13), 3);
}

} // namespace
} // namespace qb
