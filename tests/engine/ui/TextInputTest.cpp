// The input field's filtering and character limit.
#include "engine/ui/InputFilter.h"

#include <gtest/gtest.h>

namespace qb::ui {
namespace {

// Checks how typed text is filtered and limited: the table rows go through FilterText, and a
// separate case goes through InsertFiltered. A limit of 0 means no limit; other limits count
// UTF-16 units, so 你 costs 1 and 😀 costs 2. The caret, however, counts UTF-8 bytes.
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
  // Byte 3 is just after 你. The two characters already there leave room for two more, so c is
  // dropped and the caret moves to 3 + 2 = 5.
  const std::size_t caret = InsertFiltered(text, 3, "abc", {ContentType::Standard, false, 4});
  EXPECT_EQ(text, "你ab好");
  EXPECT_EQ(caret, 5u);
}

} // namespace
} // namespace qb::ui
