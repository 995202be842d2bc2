// Reading the game-state record of message 95: every field, null apart from empty, and hostile records dropped.
#include "game/GameStateJson.h"
#include "shell/Constants.h"

#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace qb {
namespace {

// These tests turn JSON text into a GameStateJson record and check the result field by field, then
// check the refusals, the derived times and the way back to text. Parse yields an optional: a
// value for an accepted record, nothing for a refused one, with the reason sent to the log. The
// refusals run from a table, where one row pairs a text with the fragment its log line must
// contain. The last two tests build records directly, one to check the conversion from
// milliseconds to ticks, the other to send ToString output through Parse again.
TEST(GameStateJson, ReadsEveryFieldInWireOrder) {
  // The adjacent literals join into one text. Its last key, SomethingNew, matches no field, so the
  // record must still be accepted when a newer sender adds keys.
  const auto record = GameStateJson::Parse(
      R"({"Version":11,"Stage":4,"RewindingType":0,"StartServerUTC":1700000000123,"CurrentServerUTC":1700000000456,)"
      R"("TotalTickTime":40.5,"Selection":["猫","狗"],"Question":"画","CurRate":"c","TotalRound":4,"NowRound":2,)"
      R"("TotalLoop":4,"NowLoop":1,"ConfirmState":3,"ConfirmSeed":9,"Paint":null,)"
      R"("Paints":{"zed":["A"],"alpha":["B","C"]},"PaintsOwner":["zed","alpha"],"PrevPlayerID":"alpha",)"
      R"("ThisPlayerZeltID":"z1","NextPlayerID":"n","Text":"t","Answer":"a","EndWithPainting":true,)"
      R"("FinalAnswer":"f","FinalPaint":["x"],"StartPlayerID":"s","Scores":{"b":-2,"a":5},)"
      R"("RewindingPaints":{},"VoteV2Sync":{"PlayerId":null,"good":1},"CurrentGood":3,"CurrentBad":4,)"
      R"("RewindingChainIndex":2,"ChainRank":[{"PlayerId":"p","good":7,"chainGood":8,"bad":1,"chainBad":2,"remain":0}],)"
      R"("LowCreditFlag":false,"SomethingNew":{"x":[1,2,3]}})");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Version, 11);
  EXPECT_EQ(record->Stage, GameState::Answering);
  // Millisecond times of this size do not fit 32 bits, so a narrowed field would fail here.
  EXPECT_EQ(record->StartServerUTC, 1700000000123);
  EXPECT_EQ(record->CurrentServerUTC, 1700000000456);
  EXPECT_FLOAT_EQ(record->TotalTickTime, 40.5f);
  EXPECT_EQ(record->Selection, (std::vector<std::string>{"猫", "狗"}));
  EXPECT_EQ(record->ConfirmState, eConfirmState::ValueOnLine);
  EXPECT_FALSE(record->Paint.has_value());
  // This has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_EQ(record->Paints.size(), 2u);
  EXPECT_EQ(record->Paints.back().first, "alpha"); // the drawing to guess is the last entry in the server's order
  EXPECT_EQ(record->Paints.back().second, (std::vector<std::string>{"B", "C"}));
  // The text carries ThisPlayerZeltID but no ThisPlayerID, and the one must not fill the other.
  EXPECT_FALSE(record->ThisPlayerID.has_value());
  EXPECT_TRUE(record->EndWithPainting);
  ASSERT_EQ(record->Scores.size(), 2u);
  // The text lists "b" before "a", so a container that sorts its keys would put "a" first and
  // fail.
  EXPECT_EQ(record->Scores[0], (std::pair<std::string, std::int32_t>{"b", -2}));
  ASSERT_TRUE(record->RewindingPaints.has_value());
  EXPECT_TRUE(record->RewindingPaints->empty()); // present but empty: a state, not a reply
  EXPECT_FALSE(record->VoteV2Sync.PlayerId.has_value());
  ASSERT_EQ(record->ChainRank.size(), 1u);
  EXPECT_EQ(record->ChainRank[0].PlayerId, std::optional<std::string>("p"));
  EXPECT_EQ(record->ChainRank[0].chainBad, 2);
  EXPECT_EQ(record->RewindingChainIndex, 2);
}

TEST(GameStateJson, MissingKeysAreZeroAndNullStaysApartFromEmpty) {
  const auto empty = GameStateJson::Parse("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->Version, 0);
  EXPECT_EQ(empty->Stage, GameState::Prepare);
  EXPECT_EQ(empty->StartServerUTC, 0);
  EXPECT_FALSE(empty->Paint.has_value());
  EXPECT_FALSE(empty->ThisPlayerID.has_value());
  EXPECT_FALSE(empty->RewindingPaints.has_value());
  EXPECT_FALSE(empty->VoteV2Sync.PlayerId.has_value());
  EXPECT_FALSE(empty->LowCreditFlag);

  const auto set = GameStateJson::Parse(
      R"({"Paint":[],"ThisPlayerID":"","VoteV2Sync":{"PlayerId":""},)"
      R"("RewindingPaints":{"p1":{"Paint":["AA"],"ConfirmState":5,"ConfirmSeed":1}}})");
  ASSERT_TRUE(set.has_value());
  // Comparing with an engaged optional that holds an empty vector tells [] apart from null, which
  // would compare unequal.
  EXPECT_EQ(set->Paint, std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  EXPECT_EQ(set->ThisPlayerID, std::optional<std::string>(""));
  EXPECT_EQ(set->VoteV2Sync.PlayerId, std::optional<std::string>("")); // set, even empty: a vote update
  ASSERT_EQ(set->RewindingPaints->size(), 1u);
  EXPECT_EQ((*set->RewindingPaints)[0].second.ConfirmState, eConfirmState::ValueCopyOffLine);
}

// One refused text. The name becomes the suffix of the generated test, so it must be unique and
// made of letters and digits; the text is a std::string because some rows are assembled at run
// time.
struct Hostile {
  const char* name;
  std::string text;
  const char* logged; // what the log line must name
};

// Empty on purpose: it binds the parameter type, and its name links the TEST_P body to the table
// below.
class GameStateJsonHostile : public testing::TestWithParam<Hostile> {};

TEST_P(GameStateJsonHostile, IsLoggedWithWhatFailedAndDropped) {
  test::CapturingLogSink log;
  // Stderr is silenced only around Parse, because the error line is expected here; the capturing
  // sink must still receive it.
  log::SetStderrEnabled(false);
  EXPECT_FALSE(GameStateJson::Parse(GetParam().text).has_value());
  log::SetStderrEnabled(true);
  EXPECT_TRUE(log.Contains("game-state record dropped", LogLevel::Error));
  EXPECT_TRUE(log.Contains(GetParam().logged, LogLevel::Error)) << log.Entries().back().message;
}

// Joins count copies of item with commas, none before the first, so ("x", 3) gives x,x,x and a
// count of 0 gives an empty string.
std::string Repeated(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
  return out;
}

// Nested failures must name the full path, such as Paints["p"][1]. 4294967296 is 2^32, which would
// become 0 if cut to 32 bits, and 9223372036854775808 is one more than a signed 64-bit integer
// holds. DeepNesting sits under an unknown key, so ignored values still count towards the depth.
// In Oversized the string value alone equals the bound, and the 11 bytes of JSON around it push
// the whole text over. The UTF-8 rows hold a three-byte sequence cut after two bytes and an
// overlong form of the slash.
INSTANTIATE_TEST_SUITE_P(
    Table, GameStateJsonHostile,
    testing::Values(
        Hostile{"NotJson", "{\"Stage\":", "parse error"}, Hostile{"Array", "[]", "expected object, got array"},
        Hostile{"Null", "null", "expected object, got null"},
        Hostile{"StageAsString", R"({"Stage":"3"})", "Stage: expected integer, got string"},
        Hostile{"StageOutOfRange", R"({"Stage":10})", "Stage: not a stage"},
        Hostile{"StageNegative", R"({"Stage":-1})", "Stage: not a stage"},
        Hostile{"RewindingTypeOutOfRange", R"({"RewindingType":4})", "RewindingType: not a replay step kind"},
        Hostile{"ConfirmStateOutOfRange", R"({"ConfirmState":7})", "ConfirmState: not a confirm state"},
        Hostile{"NestedConfirmState", R"({"RewindingPaints":{"p":{"ConfirmState":99}}})",
                R"(RewindingPaints["p"].ConfirmState: not a confirm state)"},
        Hostile{"VersionOverflow", R"({"Version":4294967296})", "Version: integer out of range"},
        Hostile{"StartBeyondInt64", R"({"StartServerUTC":9223372036854775808})", "StartServerUTC: integer out of range"},
        Hostile{"PaintsNotMap", R"({"Paints":["a"]})", "Paints: expected object, got array"},
        Hostile{"ChunkNotString", R"({"Paints":{"p":["A",{}]}})", R"(Paints["p"][1]: expected string, got object)"},
        Hostile{"VoteNotRecord", R"({"VoteV2Sync":"p1"})", "VoteV2Sync: expected object, got string"},
        Hostile{"RankWrongType", R"({"ChainRank":[{"good":true}]})", "ChainRank[0].good: expected integer, got boolean"},
        Hostile{"HugeSelection", "{\"Selection\":[" + Repeated("\"w\"", 65) + "]}", "Selection: array over its bound"},
        Hostile{"HugePaint", "{\"Paint\":[" + Repeated("\"\"", 4097) + "]}", "Paint: array over its bound"},
        Hostile{"HugeScores", "{\"Scores\":{" + [] {
                  std::string s;
                  for (int i = 0; i < 65; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
                  return s;
                }() + "}}",
                "Scores: map over its bound"},
        Hostile{"DeepNesting", R"({"SomethingNew":)" + std::string(40, '[') + std::string(40, ']') + "}",
                "nesting deeper than 16"},
        Hostile{"Oversized", "{\"Text\":\"" + std::string(GameStateJson::MaxTextBytes, 'a') + "\"}",
                "over the bound of 1048576"},
        Hostile{"InvalidUtf8", "{\"Question\":\"\xe7\x8c\"}", "parse error"},
        Hostile{"OverlongUtf8", "{\"Question\":\"\xc0\xaf\"}", "parse error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One millisecond is 10,000 ticks, so 1000 ms adds 10,000,000 to the 1970 offset.
// CurrentServerTime uses CurrentServerUTC once that is non-zero.
TEST(GameStateJson, DerivedTimesAreTicksAndNeverOverflow) {
  GameStateJson record;
  EXPECT_EQ(record.StartUTC(), Constants::TickFrom1970); // the default record's 0 ms is 1970-01-01 UTC
  record.StartServerUTC = 1000;
  EXPECT_EQ(record.StartUTC(), Constants::TickFrom1970 + 10'000'000);
  EXPECT_EQ(record.CurrentServerTime(), record.StartUTC()); // CurrentServerUTC 0: the start time
  record.CurrentServerUTC = 2000;
  EXPECT_EQ(record.CurrentServerTime(), Constants::TickFrom1970 + 20'000'000);
  record.StartServerUTC = LLONG_MAX; // a hostile server time saturates at the end of the date range
  EXPECT_EQ(record.StartUTC(), Constants::MaxTicks);
  // Multiplying either extreme by 10,000 would overflow a signed 64-bit value, so the limit has to
  // be applied before the arithmetic; the low end stops at tick 0.
  record.StartServerUTC = LLONG_MIN;
  EXPECT_EQ(record.StartUTC(), 0);
}

TEST(GameStateJson, ToStringReadsBackAsTheSameRecord) {
  GameStateJson record;
  record.Version = 11;
  record.Stage = GameState::Rewinding;
  record.RewindingType = Rewinding::Paint;
  record.StartServerUTC = 1700000000000;
  record.TotalTickTime = 0.1f;
  record.Paint = std::vector<std::string>{"AAA", "BBB"};
  record.ThisPlayerID = "p2";
  record.Paints = {{"z", {"1"}}, {"a", {}}};
  const std::string text = record.ToString();
  // The float must be written in its short form. Widened to double first, 0.1f would print as
  // 0.10000000149 and so on.
  EXPECT_NE(text.find(R"("TotalTickTime":0.1,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("VoteV2Sync":{"PlayerId":null,)"), std::string::npos) << text;
  const auto back = GameStateJson::Parse(text);
  ASSERT_TRUE(back.has_value());
  // Comparing the two texts covers all that ToString writes, including fields this test leaves at
  // their defaults.
  EXPECT_EQ(back->ToString(), text);
  EXPECT_EQ(back->Paint, record.Paint);
  // "z" was put in before "a", so the order of entries must survive both directions.
  EXPECT_EQ(back->Paints[0].first, "z");
}

} // namespace
} // namespace qb
