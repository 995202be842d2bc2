// UTF-8 decoding and encoding, UTF-16 counting and conversion.
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(Utf8, CountsUtf16UnitsAndCutsOnCodePointBoundaries) {
  EXPECT_EQ(utf8::Utf16Length("abc"), 3u);
  EXPECT_EQ(utf8::Utf16Length("你好"), 2u);
  EXPECT_EQ(utf8::Utf16Length("😀a"), 3u);  // outside the BMP: two units
  // In UTF-16 units this is 1 + 2 + 1, in bytes 1 + 4 + 1. A limit of 3 units thus reaches byte 5,
  // and a limit past the end gives all 6 bytes.
  const std::string mixed = "a😀b";
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 1), 1u);
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 2), 1u);  // never half a surrogate pair
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 3), 5u);
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 99), mixed.size());
}

TEST(Utf8, MalformedBytesDecodeAsReplacementWithoutOverrun) {
  // These are a cut-off sequence, an overlong form, an encoded surrogate, a byte that never occurs
  // in UTF-8 and a lone continuation byte.
  for (const std::string& bad : {std::string("\xE4\xBD"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                                std::string("\xFF"), std::string("\x80")}) {
    std::size_t pos = 0;
    EXPECT_EQ(utf8::DecodeNext(bad, pos), utf8::kReplacement);
    // Only one byte is consumed however long the bad sequence looks, so decoding always moves on
    // and the following bytes get their own chance to start a character.
    EXPECT_EQ(pos, 1u);
  }
  std::string round;
  // One character of each encoded length, 1 to 4 bytes, so the four decodes below must end at byte
  // 10.
  for (const char32_t cp : {U'a', U'é', U'你', U'😀'}) utf8::Append(round, cp);
  std::size_t pos = 0;
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'a');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'é');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'你');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'😀');
  EXPECT_EQ(pos, round.size());
}

TEST(Utf8, SequencesAreCheckedAlikeByEveryDecoder) {
  struct Row {
    std::string bytes;
    std::size_t length; // 0: malformed
    char32_t cp;
  };
  // Several rows sit right at a limit: F4 8F BF BF is the last code point, U+10FFFF, and F4 90 80
  // 80 would be one past it. E0 9F BF is U+07FF in three bytes where two are enough, so it is
  // malformed.
  const Row rows[] = {
      {"\xC3\xA9", 2, U'é'},          {"\xE4\xBD\xA0", 3, U'你'},      {"\xF0\x9F\x98\x80", 4, U'😀'},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF}, {"\xC1\xBF", 0, 0},          {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},    {"\xED\xA0\x80", 0, 0},        {"\xF4\x90\x80\x80", 0, 0},
      {"\xF5\x80\x80\x80", 0, 0},    {"\xE4\xBD", 0, 0},             {"\xE4\x41\xA0", 0, 0},
      {"\x80", 0, 0},                 {"\xFF", 0, 0},
  };
  for (const Row& row : rows) {
    char32_t cp = 0;
    EXPECT_EQ(utf8::DecodeSequence(row.bytes, 0, cp), row.length) << testing::PrintToString(row.bytes);
    std::size_t pos = 0;
    const char32_t decoded = utf8::DecodeNext(row.bytes, pos);
    std::u16string units;
    // Unlike DecodeNext, which substitutes a replacement character, ToUtf16 reports malformed
    // input by returning false.
    EXPECT_EQ(utf8::ToUtf16(row.bytes, units), row.length != 0);
    if (row.length == 0) {
      EXPECT_EQ(decoded, utf8::kReplacement);
      EXPECT_EQ(pos, 1u);
      continue;
    }
    EXPECT_EQ(cp, row.cp);
    EXPECT_EQ(decoded, row.cp);
    EXPECT_EQ(pos, row.length);
    // Encoding a valid row's code point must give back the very same bytes, so each has one
    // accepted form.
    std::string encoded;
    utf8::Append(encoded, row.cp);
    EXPECT_EQ(encoded, row.bytes);
  }
}

TEST(Utf8, SequenceStartStepsBackOverContinuationBytes) {
  // The characters start at bytes 0, 1 and 4. Byte 3 is the end of the second one and steps back
  // to 1; byte 7 is the end of the third and steps back to 4.
  const std::string text = "a你😀";
  EXPECT_EQ(utf8::SequenceStart(text, 0), 0u);
  EXPECT_EQ(utf8::SequenceStart(text, 3), 1u);
  EXPECT_EQ(utf8::SequenceStart(text, 7), 4u);
  EXPECT_EQ(utf8::SequenceStart("\x80\x80", 1), 0u); // never before the first byte
}

TEST(Utf8, ConvertsToUtf16WithSurrogatePairs) {
  std::u16string units;
  ASSERT_TRUE(utf8::ToUtf16("a你😀", units));
  EXPECT_EQ(units, u"a你😀");
  ASSERT_EQ(units.size(), 4u);
  EXPECT_TRUE(utf8::IsHighSurrogate(units[2]));
  EXPECT_TRUE(utf8::IsLowSurrogate(units[3]));
  // The pair is D83D DE00: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
  EXPECT_EQ(utf8::CombineSurrogates(units[2], units[3]), U'😀');
  // Four bytes is the longest UTF-8 sequence. The returned length is needed to read the buffer, as
  // the string below is built from an explicit count.
  char bytes[4];
  EXPECT_EQ(utf8::Encode(0xD800, bytes), 3u); // a surrogate is written as U+FFFD
  EXPECT_EQ(std::string(bytes, 3), "\xEF\xBF\xBD");
}

} // namespace
} // namespace qb
