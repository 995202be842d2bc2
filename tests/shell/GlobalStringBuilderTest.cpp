// The builder stack's appends, levels and the hand-over to a label.
#include "shell/GlobalStringBuilder.h"

#include "engine/ui/Label.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace qb {
namespace {

using B = GlobalStringBuilder;

// Opens the colour around the padding zeros, not around the number itself. AppendCalcNumber(5, 3)
// pads to three digits and gives this tag, "00</color>" and then "5"; with 123 nothing is padded
// but the empty tag pair still appears. AppendMoney pads to nine grouped digits, so 12345 splits
// into a dimmed "000,0" and a plain "12,345". An amount that fills all nine digits gets no tag,
// and larger ones are held at 999,999,999 with the sign kept.
const std::string kDim = "<color=#32323260>";
// The same role for AppendMobileNumber and for AppendPeakPointAssign when its last argument is
// true. Here a number that needs no padding gets no tag at all: 123 at width 3 stays "123".
const std::string kMobile = "<color=#B4B4B4>";

struct Row {
  const char* name;
  // Runs on a level the test has already opened and must leave that level open, because the test
  // reads the result from it.
  std::function<void()> compose;
  std::string text;
};

class GlobalStringBuilderText : public testing::TestWithParam<Row> {};

// Clear(true) opens a level for the row and the argument-less ToString reads and closes it, so the
// rows leave the shared stack at the depth they found it.
TEST_P(GlobalStringBuilderText, IsExact) {
  B::Clear(true);
  GetParam().compose();
  EXPECT_EQ(B::ToString(), GetParam().text);
}

// In the float rows the fifth argument is the value from which a suffix is used and the last adds
// decimals to suffixed text: 1234.5 with one decimal becomes "1.23K" once the trigger is 1000, but
// stays "1,234.5" under a trigger of 1e9. In the PeakPoint rows the padding width follows the
// digits of the maximum, so 5 of 100 gets two zeros; a maximum of 0 prints ∞ and pads to four
// digits, so 12 gets two zeros as well. Each name becomes part of a test name, so it must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobalStringBuilderText,
    testing::Values(
        Row{"PlainAppends",
            [] {
              // The seven appends follow each other without separators: a, 猫, -42, True, -3,
              // 18446744073709551615 and 0.1. A bool is written as a word with a capital letter,
              // not as 1.
              B::Append("a");
              B::Append(U'猫');
              B::Append(-42);
              B::Append(true);
              B::Append(std::int16_t{-3});
              // The largest unsigned 64-bit value; a path through a signed type would print -1
              // here.
              B::Append(std::uint64_t{18446744073709551615ull});
              B::Append(0.1f);
            },
            "a猫-42True-3184467440737095516150.1"},
        Row{"Spacing", [] { B::Append(U'|', 2); }, "  |  "},
        Row{"Comma", [] { B::Append(1234567, true); }, "1,234,567"},
        Row{"CommaPrefix", [] { B::Append(1000, true, U'¥'); }, "¥ 1,000"},
        Row{"FloatBelowTrigger", [] { B::Append(1234.5f, true, 1, false, 1e9f, 1); }, "1,234.5"},
        Row{"FloatSuffixExtraDigit", [] { B::Append(1234.5f, false, 1, false, 1000.0f, 1); }, "1.23K"},
        Row{"FloatTriggerBelowThousand", [] { B::Append(999.0f, false, 0, false, 10.0f, 1); }, "999"},
        Row{"FloatPercentage", [] { B::Append(0.5f, false, 0, true, 0.0f, 0); }, "50 %"},
        Row{"SizeZero", [] { B::AppendSize(0); }, "0.01 MB"},
        Row{"SizeOneAndHalf", [] { B::AppendSize(1572864); }, "1.50 MB"},
        Row{"SizeHuge", [] { B::AppendSize(1048576LL * 1500000); }, "1.500M MB"},
        Row{"Number", [] { B::AppendNumber(5, 3); }, "005"},
        Row{"NumberWider", [] { B::AppendNumber(1234, 3); }, "1234"},
        Row{"NumberNegativePadsBeforeSign", [] { B::AppendNumber(-5, 3); }, "0-5"},
        Row{"CalcNumber", [] { B::AppendCalcNumber(5, 3); }, kDim + "00</color>5"},
        Row{"CalcNumberNoZeroStillTagged", [] { B::AppendCalcNumber(123, 3); }, kDim + "</color>123"},
        Row{"MobileNumber", [] { B::AppendMobileNumber(5, 3); }, kMobile + "00</color>5"},
        Row{"MobileNumberBare", [] { B::AppendMobileNumber(123, 3); }, "123"},
        Row{"AfterText",
            [] {
              B::Append("x");
              // The zeros have to land where this number starts, after the "x", and not at the
              // front of the builder.
              B::AppendCalcNumber(7, 2);
            },
            "x" + kDim + "0</color>7"},
        Row{"Money", [] { B::AppendMoney(U'$', 12345); }, "$ " + kDim + "000,0</color>12,345"},
        Row{"MoneyZero", [] { B::AppendMoney(U'$', 0); }, "$ " + kDim + "000,000,00</color>0"},
        Row{"MoneyNegative", [] { B::AppendMoney(U'¥', -5); }, "-¥ " + kDim + "000,000,00</color>5"},
        Row{"MoneyCapped", [] { B::AppendMoney(U'$', INT_MAX); }, "$ 999,999,999"},
        Row{"MoneySmallestCapped", [] { B::AppendMoney(U'$', INT_MIN); }, "-$ 999,999,999"},
        Row{"MoneyFullWidth", [] { B::AppendMoney(U'$', 100000000); }, "$ 100,000,000"},
        Row{"PeakPoint", [] { B::AppendPeakPointAssign(5, 100, false); }, "LV " + kDim + "00</color>5/100"},
        Row{"PeakPointZero", [] { B::AppendPeakPointAssign(0, 10, false); },
            "LV " + kDim + "0</color>" + kDim + "0</color>/10"},
        Row{"PeakPointWide", [] { B::AppendPeakPointAssign(100, 10, false); }, "LV 100/10"},
        Row{"PeakPointUnboundedMobile", [] { B::AppendPeakPointAssign(12, 0, true); },
            "LEVEL " + kMobile + "00</color>12/∞"},
        Row{"PeakPointUnboundedZero", [] { B::AppendPeakPointAssign(0, 0, false); },
            "LV " + kDim + "000</color>" + kDim + "0</color>/∞"},
        Row{"Tags",
            [] {
              // Tags close in the reverse of the order they were opened; the size tag has to end
              // before the colour tag does.
              B::BeginColor("FF0000");
              B::BeginSize(24);
              B::Append("x");
              B::EndSize();
              B::EndColor();
            },
            "<color=#FF0000><size=24>x</size></color>"},
        Row{"Lines",
            [] {
              B::AppendLine("a");
              B::AppendLine("b");
              // AppendLine ends each line with a newline, so the text is "a\nb\n" at this point.
              // Only the trailing newline goes; the one between the lines stays.
              B::RemoveEmptyLine();
            },
            "a\nb"},
        Row{"RemoveCharBeyondLength",
            [] {
              B::Append("abc");
              // Asking for ten characters out of three empties the builder and does not fail.
              B::RemoveChar(10);
            },
            ""},
        Row{"RemoveCharCountsUtf16",
            [] {
              B::Append("猫猫ab");
              // The count is in UTF-16 units, not bytes. The text has four units in eight UTF-8
              // bytes, so three units leave one whole 猫, while cutting three bytes would leave
              // five and split the second character.
              B::RemoveChar(3);
            },
            "猫"},
        Row{"Change",
            [] {
              B::Append("猫a猫");
              // Indexes count characters, not bytes: index 2 is the second 猫, although it starts
              // at byte 4.
              B::Change(2, U'狗');
              // A three-byte character gives way to a one-byte one, so the rest of the text has to
              // close up behind it.
              B::Change(0, U'x');
              // An index past the end is ignored.
              B::Change(9, U'y');
            },
            "xa狗"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The tests below hand over to label types of their own, so this compile-time check is what ties
// them to the label the UI really uses.
static_assert(CharRangeLabel<ui::Label>, "the hand-over reaches the UI's label");

// A label with ui::Label's text interface that counts how often its text is set.
struct FakeLabel {
  std::string shown;
  int sets = 0;
  const std::string& text() const { return shown; }
  void SetCharArray(const char* chars, std::size_t size, std::size_t start, std::size_t length) {
    // The assertion leaves the function when it fails, so an out-of-range copy is not attempted.
    ASSERT_LE(start + length, size);
    shown.assign(chars + start, length);
    ++sets;
  }
};

// The hand-over compares the new text with the label's own and skips the set when they match. The
// change from "1,234" to "1,235" keeps the length, so a comparison of lengths alone would miss it.
TEST(GlobalStringBuilderHandOver, UnchangedShortLabelIsNotTouched) {
  FakeLabel label;
  B::ToStringDirectly(label, 1234, true);
  B::ToStringDirectly(label, 1234, true);
  EXPECT_EQ(label.shown, "1,234");
  EXPECT_EQ(label.sets, 1);
  B::ToStringDirectly(label, 1235, true);
  EXPECT_EQ(label.sets, 2);
  EXPECT_EQ(B::HandOverText(), "1,235");
}

// The comparison is made only for texts of up to 30 UTF-16 units. At 31 the same text is set both
// times; at 30 the first pass replaces the old text and the second finds it unchanged.
TEST(GlobalStringBuilderHandOver, LongTextIsSetEveryTime) {
  FakeLabel label;
  for (int i = 0; i < 2; ++i) {
    B::Clear(true);
    B::Append(std::string(31, 'a'));
    B::ToString(label, true);
  }
  EXPECT_EQ(label.sets, 2);
  // 30 UTF-16 units (90 bytes) still count as short.
  label.sets = 0;
  for (int i = 0; i < 2; ++i) {
    B::Clear(true);
    for (int j = 0; j < 30; ++j) B::Append(U'猫');
    B::ToString(label, true);
  }
  EXPECT_EQ(label.sets, 1);
}

TEST(GlobalStringBuilderHandOver, EmptyBuilder) {
  FakeLabel empty, full;
  full.shown = "old";
  // Nothing is appended, so the label that is already empty is left alone, while the one showing
  // "old" is cleared by a single set of zero length.
  for (FakeLabel* label : {&empty, &full}) {
    B::Clear(true);
    B::ToString(*label, true);
  }
  EXPECT_EQ(empty.sets, 0);
  EXPECT_EQ(full.shown, "");
  EXPECT_EQ(full.sets, 1);
}

TEST(GlobalStringBuilderHandOver, CreditColours) {
  // Rows sit on both sides of each limit: up to 59 is red, 60 to 75 is orange, and from 76 on
  // there is no tag.
  const std::pair<int, std::string> rows[] = {{59, "<color=#FF3C5F>59</color>"},
                                              {60, "<color=#FF7300>60</color>"},
                                              {75, "<color=#FF7300>75</color>"},
                                              {76, "76"},
                                              {100, "100"}};
  for (const auto& [credit, coloured] : rows) {
    FakeLabel only, full;
    B::LocalizeCreditNumberOnlyText(credit, only);
    B::LocalizeCreditNumberText(credit, full);
    // The "/100" stays outside the coloured part and belongs only to this variant; the other one
    // has a caption in front instead.
    EXPECT_EQ(only.shown, coloured + "/100");
    EXPECT_EQ(full.shown, "活跃评分：" + coloured);
  }
}

// The grouped integer is written in place after its length is counted: every digit count, both signs and the ends
// of the range, after text already in the builder, against a plain reference.
TEST(GlobalStringBuilderIntegers, GroupedAndPlainAtEveryWidth) {
  const auto grouped = [](long long v) {
    // The values are long long so that negating INT_MIN gives 2147483648, which an int can't hold.
    const std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out = v < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
      out += digits[i];
      const std::size_t left = digits.size() - i - 1;
      // A comma follows a digit when a positive multiple of three digits is left. In 1234567 that
      // is after the 1 (six left) and the 4 (three left); the test for zero keeps one from
      // trailing after the 7.
      if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
  };
  std::vector<long long> values = {INT_MIN, INT_MIN + 1, INT_MAX};
  // Each power brings its neighbours along, such as 999, 1000 and 1001, so every change in digit
  // count and comma count is crossed. The largest value is 1,000,000,001, which still fits the int
  // cast below.
  for (long long power = 1; power <= 1'000'000'000; power *= 10)
    for (const long long v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  for (const long long v : values) {
    const int value = static_cast<int>(v);
    B::Clear(true);
    // The marks around the numbers would be overwritten or shifted if the counted length were off
    // by even one character.
    B::Append("<");
    B::Append(value, true);
    B::Append("|");
    B::Append(value, false);
    B::Append(">");
    EXPECT_EQ(B::ToString(), "<" + grouped(v) + "|" + std::to_string(v) + ">") << v;
  }
}

// A label that composes its own text while it takes the hand-over (opening levels enough to make new builders)
// still copies the whole range it was given.
TEST(GlobalStringBuilderHandOver, RangeStaysWhileTheLabelOpensDeeperLevels) {
  struct ComposingLabel {
    std::string shown;
    const std::string& text() const { return shown; }
    void SetCharArray(const char* chars, std::size_t, std::size_t start, std::size_t length) {
      // More levels than there are builders, so the stack is forced to grow while the label still
      // holds the pointer it was given.
      const std::size_t deeper = B::StackSize() + 8;
      for (std::size_t i = 0; i < deeper; ++i) {
        B::Clear(true);
        B::Append(std::string(40, 'x'));
      }
      // The copy comes after all the nested work on purpose: chars must still point at the
      // handed-over text, not at a builder that has moved or been refilled with x.
      shown.assign(chars + start, length);
      // One End for each Clear(true) above, which brings the depth back to where the hand-over
      // found it.
      for (std::size_t i = 0; i < deeper; ++i) B::End();
    }
  };
  ComposingLabel label;
  B::Clear(true);
  B::Append("a text longer than the small-string buffer of the builder");
  B::ToString(label, true);
  EXPECT_EQ(label.shown, "a text longer than the small-string buffer of the builder");
  B::Clear(true);
  // A short std::string keeps its characters inside the object, so they would move with it, unlike
  // the long text on the heap. Both cases are therefore run.
  B::Append("short");
  B::ToString(label, true);
  EXPECT_EQ(label.shown, "short");
}

TEST(GlobalStringBuilderLevels, NestedLevelsKeepTheOuterTextAndTheStackNeverShrinks) {
  FakeLabel label;
  B::Clear(true);
  B::Append("outer");
  B::Clear(true);
  B::Append("middle");
  B::ToStringDirectly(label, 7, false); // a third level
  // The default ToString closes its level, which is why the next line already sees "outer".
  EXPECT_EQ(B::ToString(), "middle");
  EXPECT_EQ(B::sb(), "outer");
  // With false the text is read and the level stays open, so the call after it can return the same
  // text and then close the level.
  EXPECT_EQ(B::ToString(false), "outer");
  EXPECT_EQ(B::ToString(true), "outer");
  // A lower bound only, because the stack is shared by all tests in the process and an earlier one
  // may have made it deeper.
  EXPECT_GE(B::StackSize(), 3u);
  const std::size_t size = B::StackSize();
  B::Begin();
  B::Begin();
  B::End();
  B::End();
  EXPECT_EQ(B::StackSize(), size) << "builders stay for later use";
}

} // namespace
} // namespace qb
