// UTF-8 decoding, UTF-16 counting and the input field's filtering and character limit.
#include "engine/ui/InputFilter.h"
#include "engine/ui/Utf8.h"

#include <gtest/gtest.h>

namespace qb::ui {
namespace {

TEST(Utf8, CountsUtf16UnitsAndCutsOnCodePointBoundaries) {
  EXPECT_EQ(utf8::Utf16Length("abc"), 3u);
  EXPECT_EQ(utf8::Utf16Length("你好"), 2u);
  EXPECT_EQ(utf8::Utf16Length("😀a"), 3u);  // outside the BMP: two units
  const std::string mixed = "a😀b";
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 1), 1u);
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 2), 1u);  // never half a surrogate pair
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 3), 5u);
  EXPECT_EQ(utf8::Utf16PrefixBytes(mixed, 99), mixed.size());
}

TEST(Utf8, MalformedBytesDecodeAsReplacementWithoutOverrun) {
  for (const std::string& bad : {std::string("\xE4\xBD"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                                std::string("\xFF"), std::string("\x80")}) {
    std::size_t pos = 0;
    EXPECT_EQ(utf8::DecodeNext(bad, pos), utf8::kReplacement);
    EXPECT_EQ(pos, 1u);
  }
  std::string round;
  for (const char32_t cp : {U'a', U'é', U'你', U'😀'}) utf8::Append(round, cp);
  std::size_t pos = 0;
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'a');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'é');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'你');
  EXPECT_EQ(utf8::DecodeNext(round, pos), U'😀');
  EXPECT_EQ(pos, round.size());
}

struct FilterCase {
  ContentType type;
  bool multiLine;
  std::size_t limit;
  const char* typed;
  const char* expected;
};

class InputFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(InputFilterCases, KeepsWhatTheRulesAccept) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(FilterText(c.typed, {c.type, c.multiLine, c.limit}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputFilterCases,
    ::testing::Values(FilterCase{ContentType::Standard, false, 0, "你好\nworld\t!", "你好world!"},
                      FilterCase{ContentType::Standard, true, 0, "a\r\nb\rc", "a\nb\nc"},
                      FilterCase{ContentType::Standard, false, 6, "最多支持六个汉字", "最多支持六个"},
                      FilterCase{ContentType::Standard, false, 3, "ab😀", "ab"},  // the pair would exceed 3
                      FilterCase{ContentType::Standard, false, 4, "ab😀c", "ab😀"},
                      FilterCase{ContentType::IntegerNumber, false, 0, "-12-3a4", "-1234"},
                      FilterCase{ContentType::DecimalNumber, false, 0, "3.1.4", "3.14"},
                      FilterCase{ContentType::Alphanumeric, false, 0, "ab 12_中", "ab12"}));

TEST(InputFilter, InsertsAtTheCaretAndCountsExistingText) {
  std::string text = "你好";
  const std::size_t caret = InsertFiltered(text, 3, "abc", {ContentType::Standard, false, 4});
  EXPECT_EQ(text, "你ab好");
  EXPECT_EQ(caret, 5u);
}

} // namespace
} // namespace qb::ui
