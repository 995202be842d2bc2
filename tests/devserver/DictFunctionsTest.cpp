// The word-dictionary cloud functions over an in-memory store and a manual clock: the checks of an upload, the
// uploader taken from the session, review by the moderation stand-in after the delay (and by a verdict), updates
// of a passed dictionary waiting for their own review, search, paging with and without words, my uploads, the
// weekly use counts, and reports.
#include "devserver/cloud/DictFunctions.h"
#include "engine/core/Utf8.h"
#include "platform/json/JsonRecord.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb::devserver {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a parse
// failure the test goes on with whatever j holds.
json::Json Parse(const std::string& text) {
  json::Json j;
  std::string error;
  EXPECT_TRUE(json::Parse(text, j, error)) << error;
  return j;
}

// n distinct words of the allowed characters.
std::vector<std::string> Words(std::size_t n, char32_t base = 0x4E00) {
  // Each word is a changing first character followed by U+4E00, so Words(3) gives U+4E00, U+4E01
  // and U+4E02, each followed by U+4E00. With the same base, a shorter list is the start of a
  // longer one.
  std::vector<std::string> words;
  for (std::size_t i = 0; i < n; ++i) {
    std::string w;
    utf8::Append(w, base + static_cast<char32_t>(i));
    utf8::Append(w, 0x4E00);
    words.push_back(w);
  }
  return words;
}

// Takes the words as JSON, not as a string list, so a case can pass a wrong type. The default
// userId differs from the session players used in the tests, which would expose code that trusted
// it.
std::string UploadArg(const std::string& type, const std::string& name, const json::Json& words,
                      const std::string& userId = "someone-else") {
  json::Json wdi = json::Json::object();
  wdi["IsWorkShop"] = true;
  wdi["TypeName"] = type;
  wdi["DictName"] = name;
  wdi["Words"] = words;
  json::Json arg = json::Json::object();
  // The dictionary is dumped to text first and then stored as a string field, so the argument
  // holds JSON inside JSON.
  arg["Wdi"] = json::Dump(wdi);
  arg["UserId"] = userId;
  return json::Dump(arg);
}

class DictFunctionsTest : public ::testing::Test {
protected:
  DictFunctionsTest() { log::SetStderrEnabled(false); }
  ~DictFunctionsTest() override { log::SetStderrEnabled(true); }
  test::CapturingLogSink sink;
  // Moves only when a test changes it. The functions read it through the lambda below, while
  // direct store calls are passed it as an argument.
  std::int64_t now = 1'700'000'000'000;
  // A fresh in-memory database for each test, with a review delay of 60'000 in the clock's
  // milliseconds. It must be declared before functions, which is built on it.
  DictStore store{":memory:", 60'000};
  DictFunctions functions{store, [this] { return now; }, [](const std::string& zeltId) { return "uuid-" + zeltId; }};
};

// The same store reviewed by the moderation stand-in.
class ModeratedDictFunctionsTest : public DictFunctionsTest {
protected:
  // The reviewer is set in the constructor body because moderation, declared below, is not built
  // until the body runs.
  ModeratedDictFunctionsTest() { store.SetReviewer(DictFunctions::ModeratedReview(moderation)); }
  Moderation moderation{ModerationOptions{}};
};

TEST_F(DictFunctionsTest, UploadsBreakingALimitAreRefusedAndStoreNothing) {
  // Each broken list starts from 64 acceptable words and changes just one thing, so the refusal
  // can be put down to that one rule.
  json::Json tooLong = Words(64);
  tooLong[0] = "一二三四五六七";
  json::Json duplicate = Words(64);
  duplicate[1] = duplicate[0];
  json::Json latin = Words(64);
  latin[0] = "cat";
  json::Json notText = Words(64);
  notText[0] = 5;
  struct Case {
    const char* name;
    std::string argument;
  };
  // The first five cases break the envelope, the rest the dictionary inside it. 63 words is one
  // short of the 64 that the other tests upload successfully.
  const Case cases[] = {
      {"no argument", ""},
      {"Wdi not text", R"({"Wdi":{},"UserId":"u"})"},
      {"Wdi not JSON", R"({"Wdi":"{oops","UserId":"u"})"},
      {"Wdi huge", R"({"Wdi":")" + std::string(20000, 'a') + R"(","UserId":"u"})"},
      {"no UserId", R"({"Wdi":"{}"})"},
      {"63 words", UploadArg("动物", "猫狗", Words(63))},
      {"91 words", UploadArg("动物", "猫狗", Words(91))},
      {"a word of seven", UploadArg("动物", "猫狗", tooLong)},
      {"a repeated word", UploadArg("动物", "猫狗", duplicate)},
      {"a latin word", UploadArg("动物", "猫狗", latin)},
      {"a word not text", UploadArg("动物", "猫狗", notText)},
      {"an empty name", UploadArg("动物", "", Words(64))},
      {"a name of fifteen", UploadArg("动物", "一二三四五六七八九十一二三四五", Words(64))},
      {"a type not hanzi", UploadArg("animals", "猫狗", Words(64))},
      {"words not a list", UploadArg("动物", "猫狗", "猫")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json reply = Parse(functions.Upload("u1", c.argument));
    EXPECT_EQ(reply["suc"], false);
    EXPECT_FALSE(reply["Msg"].get<std::string>().empty());
  }
  // Every case uploads as u1, so this one check shows that none of them left a row behind.
  EXPECT_TRUE(store.ByUploader("u1", now).empty());
}

TEST_F(DictFunctionsTest, UploadReviewUpdateAndMyUploads) {
  // Both sides are parsed before comparing, so key order and spacing in the reply do not matter.
  EXPECT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", Words(64)))),
            Parse(R"({"suc":true,"Msg":"上传成功，等待审核","extraPassStatus":"0"})"));
  // The uploader is the session's player, never the request's UserId.
  const json::Json mine = Parse(functions.Uploaded("u1", ""));
  ASSERT_EQ(mine["UploadedDicts"].size(), 1u);
  EXPECT_EQ(mine["UploadedDicts"][0]["userId"], "uuid-u1") << "named by the cloud id the game knows";
  EXPECT_EQ(mine["UploadedDicts"][0]["Status"], 0);
  EXPECT_EQ(mine["UploadedDicts"][0]["Words"].size(), 64u);
  // The name the request gave as its UserId owns nothing.
  EXPECT_EQ(Parse(functions.Uploaded("someone-else", ""))["UploadedDicts"].size(), 0u);
  EXPECT_EQ(Parse(functions.Uploaded("u1", "{}"))["suc"], false); // the call carries no argument

  // Another uploader cannot take the name; pending dictionaries are not shared yet.
  EXPECT_EQ(Parse(functions.Upload("u2", UploadArg("动物", "猫狗", Words(64))))["suc"], false);
  EXPECT_EQ(Parse(functions.Search("u2", R"({"wdName":"猫"})"))["UploadedDicts"].size(), 0u);

  now += 60'000; // the review delay: passed
  // The clock stands exactly 60'000 after the upload, so the review is due at the delay itself,
  // not one millisecond later.
  EXPECT_EQ(Parse(functions.Search("u2", R"({"wdName":"猫"})"))["UploadedDicts"][0]["Status"], 1);

  // An update of a passed dictionary waits for its own review; the passed words stay meanwhile.
  EXPECT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", Words(70))))["extraPassStatus"], "1");
  json::Json again = Parse(functions.Uploaded("u1", ""));
  // 1 marks an update waiting for review. Once it is reviewed the name stays in the map with 0, as
  // checked below.
  EXPECT_EQ(again["PassExtraData"], Parse(R"({"猫狗":1})"));
  EXPECT_EQ(again["UploadedDicts"][0]["Words"].size(), 64u);
  // The update's delay runs from its own upload; when it passes, the 70 new words replace the 64
  // old ones.
  now += 60'000;
  again = Parse(functions.Uploaded("u1", ""));
  EXPECT_EQ(again["PassExtraData"], Parse(R"({"猫狗":0})"));
  EXPECT_EQ(again["UploadedDicts"][0]["Words"].size(), 70u);

  // A refused dictionary uploaded again is pending with an empty reason.
  ASSERT_TRUE(store.SetReview("猫狗", 2, "不合适"));
  EXPECT_EQ(store.Find("猫狗", now)->blockReason, "不合适");
  // "0" as for a first upload: a refused dictionary has no passed words to keep, so the new upload
  // replaces it outright instead of waiting beside it.
  EXPECT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", Words(64))))["extraPassStatus"], "0");
  const StoredDict pending = *store.Find("猫狗", now);
  EXPECT_EQ(pending.status, 0);
  EXPECT_EQ(pending.blockReason, "");
}

TEST_F(DictFunctionsTest, QueryPagesPassedDictionariesByStamp) {
  // All 25 are uploaded at the same clock reading, yet the order check below demands strictly
  // falling stamps. The store must therefore give each upload its own stamp; with equal ones, a
  // page cursor could skip entries.
  for (int i = 0; i < 25; ++i) {
    std::string name = "词库";
    utf8::Append(name, 0x4E00 + static_cast<char32_t>(i));
    ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("其他", name, Words(64))))["suc"], true);
  }
  // Nothing is listed while the review is pending, not even with the cursor at 0, which starts
  // from the newest.
  EXPECT_EQ(Parse(functions.Query("u2", R"({"timeStamp":0,"withoutWords":0})"))["UploadedDicts"].size(), 0u);
  now += 60'000;
  const json::Json first = Parse(functions.Query("u2", R"({"timeStamp":0,"withoutWords":0})"));
  ASSERT_EQ(first["UploadedDicts"].size(), DictFunctions::kPageSize);
  EXPECT_TRUE(first["UploadedDicts"][0].contains("Words"));
  // Newest first; the oldest stamp of a page is the cursor of the next, which holds the older rest.
  const json::Json& page = first["UploadedDicts"];
  for (std::size_t i = 1; i < page.size(); ++i)
    EXPECT_GT(page[i - 1]["TimeStamp"].get<std::uint64_t>(), page[i]["TimeStamp"].get<std::uint64_t>());
  // The newest entry is the last one uploaded, i = 24, whose name ends in U+4E18 (0x4E00 + 24).
  EXPECT_EQ(page[0]["DictName"], "词库" + std::string("\u4E00\u4E00").substr(0, 0) + [] {
    std::string last;
    utf8::Append(last, 0x4E00 + 24);
    return last;
  }());
  const std::uint64_t oldest = page.back()["TimeStamp"].get<std::uint64_t>();
  const json::Json second =
      Parse(functions.Query("u2", fmt::format(R"({{"timeStamp":{},"withoutWords":1}})", oldest)));
  // 25 uploads less a full first page leave 5, which holds only for a page size of 20. The cursor
  // is exclusive, so the entry carrying the oldest stamp is not repeated.
  ASSERT_EQ(second["UploadedDicts"].size(), 5u);
  EXPECT_FALSE(second["UploadedDicts"][0].contains("Words"));
  EXPECT_LT(second["UploadedDicts"][0]["TimeStamp"].get<std::uint64_t>(), oldest);
  const std::uint64_t end = second["UploadedDicts"].back()["TimeStamp"].get<std::uint64_t>();
  EXPECT_EQ(Parse(functions.Query("u2", fmt::format(R"({{"timeStamp":{},"withoutWords":1}})", end)))["UploadedDicts"].size(), 0u)
      << "past the oldest: an empty page";

  // In turn: a stamp given as text, a negative stamp, a fractional flag, a missing flag and no
  // argument at all.
  const char* bad[] = {R"({"timeStamp":"0","withoutWords":0})", R"({"timeStamp":-1,"withoutWords":0})",
                       R"({"timeStamp":0,"withoutWords":1.5})", R"({"timeStamp":0})", ""};
  for (const char* argument : bad) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(Parse(functions.Query("u2", argument))["suc"], false);
  }
}

TEST_F(DictFunctionsTest, ReportsOncePerPlayerAndNeverOwn) {
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", Words(64))))["suc"], true);
  struct Case {
    const char* reporter;
    std::string argument;
    bool suc;
  };
  // The order matters, as the cases share one store. The second is refused because of the first,
  // and the last one succeeds because u3's three refused attempts do not use up its single report.
  const Case cases[] = {
      {"u2", R"({"wdName":"猫狗","reason":"低俗"})", true},
      {"u2", R"({"wdName":"猫狗","reason":"again"})", false},
      {"u1", R"({"wdName":"猫狗","reason":"own"})", false},
      {"u3", R"({"wdName":"没有","reason":"x"})", false},
      {"u3", R"({"wdName":"猫狗"})", false},
      {"u3", R"({"wdName":"猫狗","reason":")" + std::string(65, 'x') + "\"}", false},
      {"u3", R"({"wdName":"猫狗","reason":"重复"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Parse(functions.Report(c.reporter, c.argument))["suc"], c.suc);
  }
  const StoredDict d = *store.Find("猫狗", now);
  // Only the two accepted reports count, and their reasons are joined with a semicolon in order of
  // arrival. The clock has not moved, so a pending dictionary can be reported too.
  EXPECT_EQ(d.reportCount, 2);
  EXPECT_EQ(d.reportReasons, "低俗;重复");
}

TEST_F(ModeratedDictFunctionsTest, ReviewRefusesAForbiddenWordOrNameWithItsReason) {
  // Three uploads: one with a forbidden word, one with a forbidden name and one clean control that
  // must pass.
  json::Json rude = Words(64);
  rude[5] = "笨蛋";
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", rude)))["suc"], true);
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "傻瓜词库", Words(64))))["suc"], true);
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "好词", Words(64))))["suc"], true);
  EXPECT_EQ(store.Find("猫狗", now)->status, 0) << "reviewed only after the delay";
  now += 60'000;
  struct Case {
    const char* name;
    std::int32_t status;
    const char* reason;
  } cases[] = {{"猫狗", 2, "词语“笨蛋”含有违禁词"}, {"傻瓜词库", 2, "词库名称含有违禁词"}, {"好词", 1, ""}};
  const json::Json mine = Parse(functions.Uploaded("u1", ""));
  ASSERT_EQ(mine["UploadedDicts"].size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredDict d = *store.Find(c.name, now);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.blockReason, c.reason);
    // Words can be had for play only from a passed dictionary; a refused one yields nothing.
    EXPECT_EQ(store.PassedWords(c.name, now).has_value(), c.status == 1);
  }
  EXPECT_EQ(Parse(functions.Search("u2", R"({"wdName":"猫狗"})"))["UploadedDicts"].size(), 0u);

  // A refused update of a passed dictionary keeps the passed words and says why.
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "好词", rude)))["extraPassStatus"], "1");
  now += 60'000;
  const StoredDict kept = *store.Find("好词", now);
  // The status stays 1 although a reason is set, so a non-empty blockReason alone does not mean
  // the dictionary was refused.
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.words, Words(64));
  EXPECT_EQ(kept.blockReason, "词语“笨蛋”含有违禁词");
  EXPECT_FALSE(kept.updateWaits);
}

TEST_F(DictFunctionsTest, UseCountsGoByWeek) {
  // Weeks start on Monday 00:00 UTC: 2023-11-13 was a Monday.
  const std::int64_t monday = 1'699'833'600'000;
  // One millisecond before Monday belongs to the previous week, and the last millisecond of the
  // following seven days still belongs to the new one.
  ASSERT_EQ(DictStore::WeekOf(monday), DictStore::WeekOf(monday - 1) + 1);
  ASSERT_EQ(DictStore::WeekOf(monday), DictStore::WeekOf(monday + 7 * 86'400'000LL - 1));
  // Two days before the boundary, so the review delay added below stays within the same week.
  now = monday - 2 * 86'400'000LL;
  ASSERT_EQ(Parse(functions.Upload("u1", UploadArg("动物", "猫狗", Words(64))))["suc"], true);
  store.AddUse({"猫狗"}, now);
  EXPECT_EQ(store.Find("猫狗", now)->useTotal, 0) << "a pending dictionary is not played";
  now += 60'000;
  // The unknown name is skipped without spoiling the count of the known one. Together with the
  // next call this makes two uses.
  store.AddUse({"猫狗", "没有"}, now);
  store.AddUse({"猫狗"}, now);
  struct Case {
    std::int64_t at;
    std::int32_t lastWeek, thisWeek, total;
  } cases[] = {
      {monday - 1, 0, 2, 2},
      {monday, 2, 0, 2},                         // a new week: this week's count moves to last week
      {monday + 14 * 86'400'000LL, 0, 0, 2},     // two weeks on: nothing from the week before
  };
  // No use is added between these reads; only the time passed to Find changes. The two uses show
  // as this week's, then as last week's, then in neither, while the total stays 2.
  for (const Case& c : cases) {
    const StoredDict d = *store.Find("猫狗", c.at);
    EXPECT_EQ(d.useLastWeek, c.lastWeek) << c.at;
    EXPECT_EQ(d.useThisWeek, c.thisWeek) << c.at;
    EXPECT_EQ(d.useTotal, c.total) << c.at;
  }
  const json::Json found = Parse(functions.Search("u2", R"({"wdName":"猫狗"})"));
  EXPECT_EQ(found["UploadedDicts"][0]["UseTotal"], 2);
}

} // namespace
} // namespace qb::devserver
