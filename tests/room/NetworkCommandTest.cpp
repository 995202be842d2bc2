// Exact wire bytes of every game command builder.
#include "room/BackToRoom.h"
#include "room/ChatReport.h"
#include "room/FetchPaintCache.h"
#include "room/GetCurrentStage.h"
#include "room/OwnerVote.h"
#include "room/PlayerChooseWord.h"
#include "room/PlayerConfirmAnswer.h"
#include "room/PlayerConfirmPaint.h"
#include "room/PlayerVoteV2.h"
#include "room/ReportV2.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace qb::NetworkCommand {
namespace {

// One case of the table: the test calls build and compares the text it returns with bytes as a
// whole, so key order, spacing and escaping all count.
struct Row {
  const char* name;
  // Kept as a callable so that the builder runs inside its own test, not while the table is being
  // set up.
  std::function<std::string()> build;
  std::string bytes;
};

// The replay writes every vote into one buffer: what a longer text left there never shows.
std::string Vote(bool isGood, std::int32_t count) {
  // The seed begins with the longest text a vote can give, false with an eleven-character count,
  // and goes on after it. Each result is therefore shorter than what the buffer held, and a writer
  // that appended or overwrote only the front would leave a visible tail.
  std::string out = R"({"cmd":"VT2","good":false,"count":-2147483648} and what came before)";
  PlayerVoteV2::WriteV3(isGood, count, out);
  return out;
}

// Empty on purpose: it only ties the Row parameter to a suite name.
class NetworkCommandBytes : public testing::TestWithParam<Row> {};

TEST_P(NetworkCommandBytes, AreExactlyTheWireForm) { EXPECT_EQ(GetParam().build(), GetParam().bytes); }

// Down votes send the magnitude, so -3 goes out as 3, while up votes keep their sign, so -2 stays
// -2. INT_MIN has no positive counterpart in 32 bits and goes out unchanged. The lone lead byte C3
// is not valid UTF-8 and becomes EF BF BD, the replacement character; that row needs an ordinary
// literal because a raw one would not read the \x escapes. The Report row passes the chain index
// second, yet it is written after both ids. Row names become test names, so they must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkCommandBytes,
    testing::Values(
        Row{"GetCurrentStage", [] { return GetCurrentStage::GetV3(); }, R"({"cmd":"GCS"})"},
        Row{"ChooseWord", [] { return PlayerChooseWord::GetV3(2); }, R"({"cmd":"CW","index":2})"},
        Row{"AnswerFieldOrderIsRoundThenAnswer", [] { return PlayerConfirmAnswer::GetV3("猫", 3); },
            R"({"cmd":"AS","round":3,"answer":"猫"})"},
        Row{"AnswerEscapesQuotesAndControls", [] { return PlayerConfirmAnswer::GetV3("a\"b\\\n", 0); },
            R"({"cmd":"AS","round":0,"answer":"a\"b\\\n"})"},
        Row{"AnswerInvalidUtf8Replaced", [] { return PlayerConfirmAnswer::GetV3("x\xc3", 1); },
            "{\"cmd\":\"AS\",\"round\":1,\"answer\":\"x\xef\xbf\xbd\"}"},
        Row{"Paint", [] { return PlayerConfirmPaint::GetV3("AAEC+/==", 3, false); },
            R"({"cmd":"PT","round":3,"paint":"AAEC+/==","isFinal":false})"},
        Row{"PaintFinal", [] { return PlayerConfirmPaint::GetV3("", 0, true); },
            R"({"cmd":"PT","round":0,"paint":"","isFinal":true})"},
        Row{"VoteDownNegativeIsAbsolute", [] { return Vote(false, -3); },
            R"({"cmd":"VT2","good":false,"count":3})"},
        Row{"VoteUp", [] { return Vote(true, 4); }, R"({"cmd":"VT2","good":true,"count":4})"},
        Row{"VoteUpNegativeKept", [] { return Vote(true, -2); },
            R"({"cmd":"VT2","good":true,"count":-2})"},
        Row{"VoteDownZero", [] { return Vote(false, 0); }, R"({"cmd":"VT2","good":false,"count":0})"},
        Row{"VoteDownSmallestStaysNegative", [] { return Vote(false, INT_MIN); },
            R"({"cmd":"VT2","good":false,"count":-2147483648})"},
        Row{"OwnerVote", [] { return OwnerVote::Get("zelt42").ToJsonText(); }, R"({"cmd":"OR","playerId":"zelt42"})"},
        Row{"BackToRoom", [] { return BackToRoom::GetV3(); }, R"({"cmd":"CF"})"},
        Row{"FetchPaintCache", [] { return FetchPaintCache::GetV3({"a", "b"}); },
            R"({"cmd":"GRPS","playerIds":["a","b"]})"},
        Row{"FetchPaintCacheEmpty", [] { return FetchPaintCache::GetV3({}); }, R"({"cmd":"GRPS","playerIds":[]})"},
        Row{"Report", [] { return ReportV2::GetV3("tar", 2, "me", "不好"); },
            R"({"cmd":"RP","targetPlayerZeltId":"tar","reportPlayerZeltId":"me","reportChainIndex":2,"note":"不好"})"},
        Row{"ChatReport", [] { return ChatReport::Get("p9", 255); }, R"({"cmd":"CRP","TargetPlayerId":"p9","RType":255})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Get hands back a record whose cmd is already filled in; turning it into text is a separate step,
// which the OwnerVote row of the table covers.
TEST(OwnerVote, GetReturnsTheRecord) {
  const OwnerVote vote = OwnerVote::Get("p1");
  EXPECT_EQ(vote.cmd, "OR");
  EXPECT_EQ(vote.playerId, "p1");
}

} // namespace
} // namespace qb::NetworkCommand
