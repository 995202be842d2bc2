// The item-table decoder (LZW over UTF-16 code units, Base64, count and pairs) against vectors and malformed
// tables, the reading of cloud results with lone surrogates, and the small TcbUtil and TcbData helpers.
#include "online/CloudReply.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qb {
namespace {

using Items = std::map<std::int32_t, std::int32_t>;

std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

class TcbUtilTest : public ::testing::Test {
protected:
  TcbUtilTest() { log::SetStderrEnabled(false); }
  ~TcbUtilTest() override { log::SetStderrEnabled(true); }
  test::CapturingLogSink sink;
};

TEST_F(TcbUtilTest, LzwDecodesVectors) {
  struct Row {
    std::u16string codes;
    std::u16string text;
  };
  const Row rows[] = {
      {Units({u'a', 256}), u"aaa"},           // a code defined by this very step
      {Units({u'a', u'b', 256}), u"abab"},    // 256 = "ab"
      {u"plain text \u00ff!", u"plain text \u00ff!"},
      {Units({u'A', 256, 257, u'=', u'='}), u"AAAAAA=="}, // the empty table as the dev backend sends it
      // {10000001: 1, 20000002: 3}
      {Units({65, 103, 65, 258, 73, 71, 87, 109, 258, 66, 258, 266, 105, 48, 120, 65, 81, 77, 266, 65, 61}),
       u"AgAAAIGWmAABAAAAAi0xAQMAAAA="},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(TcbUtil::OnDecodeRecvBinraryData(row.codes));
    EXPECT_EQ(TcbUtil::decodeSB, row.text);
  }
}

TEST_F(TcbUtilTest, DecodesTheItemTableVector) {
  Items items;
  const std::u16string codes =
      Units({65, 103, 65, 258, 73, 71, 87, 109, 258, 66, 258, 266, 105, 48, 120, 65, 81, 77, 266, 65, 61});
  ASSERT_TRUE(TcbUtil::DecodeItemTable(codes, items));
  EXPECT_EQ(items, (Items{{10000001, 1}, {20000002, 3}}));
}

TEST_F(TcbUtilTest, ParsesCountsAndKeepsTheFirstPairOfARepeatedId) {
  struct Row {
    std::u16string base64;
    bool ok;
    Items items;
  };
  const Row rows[] = {
      {u"AAAAAA==", true, {}},                                   // count 0
      {u"/////w==", true, {}},                                   // count -1
      {u"AgAAAAcAAAABAAAABwAAAAIAAAA=", true, {{7, 1}}},         // 2 pairs, id 7 twice: the first wins
      {u"AQAAAAcAAAABAAAA/w==", true, {{7, 1}}},                 // a trailing byte after the last pair
      {u"AgAAAAcAAAABAAAA", false, {}},                          // count 2, one pair present
      {u"////fwcAAAABAAAA", false, {}},                          // count 2^31-1: refused before any reading
      {u"AgA=", false, {}},                                      // no whole count
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(TcbUtil::OnRecvBinraryData(row.base64));
    Items items{{99, 99}};
    EXPECT_EQ(TcbUtil::ParseItems(TcbUtil::s2cReader, items), row.ok) << std::string(row.base64.begin(), row.base64.end());
    if (row.ok) {
      EXPECT_EQ(items, row.items);
    }
  }
}

TEST_F(TcbUtilTest, MalformedTablesGiveAnEmptyTableAndALogLine) {
  const std::u16string rows[] = {
      u"",                            // empty text
      Units({300, u'a'}),             // first code is not a letter
      Units({u'a', 257}),             // code past the next one to be defined
      u"AgA",                         // Base64 length
      Units({u'A', 0xD800, u'A', u'A'}), // lone surrogate code with no table entry
      u"AAAA\u00e9AAA",               // not Base64 after decompression
      u"AgAAAAcAAAABAAAA",            // count larger than the bytes can hold
  };
  for (const auto& text : rows) {
    Items items{{1, 1}};
    EXPECT_FALSE(TcbUtil::DecodeItemTable(text, items));
    EXPECT_TRUE(items.empty());
  }
  EXPECT_TRUE(sink.Contains("item table:", LogLevel::Warning));
}

TEST_F(TcbUtilTest, ABlowUpTextIsRefusedAtTheLengthCap) {
  // a, 256, 257, ... makes phrases one letter longer each step: n codes give about n^2/2 letters.
  std::u16string codes(u"a");
  for (char16_t c = 256; c < 256 + 3000; ++c) codes.push_back(c);
  EXPECT_FALSE(TcbUtil::OnDecodeRecvBinraryData(codes));
  EXPECT_TRUE(TcbUtil::decodeSB.empty());
  EXPECT_TRUE(sink.Contains("decompressed text over", LogLevel::Warning));
}

TEST_F(TcbUtilTest, AShortTableAfterALongOneDoesNotReadStaleBytes) {
  Items items;
  ASSERT_TRUE(TcbUtil::OnRecvBinraryData(u"AgAAAAcAAAABAAAACAAAAAIAAAA="));
  ASSERT_TRUE(TcbUtil::ParseItems(TcbUtil::s2cReader, items));
  ASSERT_TRUE(TcbUtil::OnRecvBinraryData(u"AgAAAAcAAAABAAAA"));
  EXPECT_FALSE(TcbUtil::ParseItems(TcbUtil::s2cReader, items));
}

TEST_F(TcbUtilTest, CloudReplyKeepsLoneSurrogatesAsCodeUnits) {
  CloudReply reply;
  std::string error;
  ASSERT_TRUE(reply.Parse(R"({"Name":"a\\ud800","Items":"x\ud800y\udc00\ud83d\ude00\\\"z","n":7,"o":{"k":[1]}})",
                          error))
      << error;
  std::u16string units;
  ASSERT_TRUE(reply.Utf16Text("Items", units));
  EXPECT_EQ(units, Units({u'x', 0xD800, u'y', 0xDC00, 0xD83D, 0xDE00, u'\\', u'"', u'z'}));
  std::string text;
  ASSERT_TRUE(reply.Text("Name", text));
  EXPECT_EQ(text, "a\\ud800") << "an escaped backslash is not an escape";
  ASSERT_TRUE(reply.Text("n", text));
  EXPECT_EQ(text, "7");
  ASSERT_TRUE(reply.Text("o", text));
  EXPECT_EQ(text, R"({"k":[1]})");
  EXPECT_FALSE(reply.Text("missing", text));
  EXPECT_FALSE(reply.Parse("[1]", error));
  EXPECT_FALSE(reply.Parse("{\"a\":", error));
}

TEST_F(TcbUtilTest, TimeStampTruncatesTowardZero) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(TcbUtil::GetTimeStamp(epoch + milliseconds(1999)), 1);
  EXPECT_EQ(TcbUtil::GetTimeStamp(epoch - milliseconds(1500)), -1);
  EXPECT_EQ(TcbUtil::GetTimeStamp(epoch + seconds(1700000000)), 1700000000);
  EXPECT_EQ(TcbUtil::ComputeContentMd5(std::string_view("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(TcbUtil::ComputeContentMd5("player:u123##timestamp:1700000000000##abcdefghij###"),
            "0d6479e05d5037fb419659dabc73b8ca");
}

TEST_F(TcbUtilTest, GainItemCreatesOrAddsAndSyncRaisesOnlyWithListeners) {
  TcbData::myPlayerData.Items = {{5, 2}};
  TcbData::GainItem({5, 3});
  TcbData::GainItem({20000001, 1});
  EXPECT_EQ(TcbData::myPlayerData.Items, (Items{{5, 5}, {20000001, 1}}));
  TcbData::TriggerSync(); // no subscriber: nothing happens
  int raised = 0;
  {
    Connection c = TcbData::OnDataSync.Connect([&] { ++raised; });
    TcbData::TriggerSync();
  }
  TcbData::TriggerSync();
  EXPECT_EQ(raised, 1);
}

} // namespace
} // namespace qb
