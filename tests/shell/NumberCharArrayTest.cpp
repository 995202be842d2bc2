// Integer, float and percentage texts of NumberCharArray, and its growth.
#include "shell/NumberCharArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>

namespace qb {
namespace {

// Passing this table to SetFloat turns on the K, M and higher suffixes; rows that pass nullptr
// print the number in full.
const NumberCharArray::EndFix* const kSuffixes = NumberCharArray::globalEndFixes;

struct Row {
  const char* name;
  std::function<void(NumberCharArray&)> set;
  std::string text;
};

class NumberCharArrayText : public testing::TestWithParam<Row> {};

// Every row runs twice, once with room to spare and once in a one-character buffer, so the result
// can't depend on the starting capacity.
TEST_P(NumberCharArrayText, IsExact) {
  NumberCharArray number(64);
  GetParam().set(number);
  EXPECT_EQ(number.View(), GetParam().text);
  NumberCharArray tiny(1); // grows and keeps the text right-aligned
  GetParam().set(tiny);
  EXPECT_EQ(tiny.View(), GetParam().text);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The suffix is chosen before rounding: 999.999 is below a thousand, so it gets no K and then
// rounds to "1000.00". Beyond the last suffix the number simply grows, as in "300U". Without
// suffixes a float keeps eight leading digits and fills up with zeros, so 12345678901 prints as
// 12345679000. Halves round away from zero (-3.25 gives "-3.3"), and a request for twelve decimals
// yields eight. A percentage is scaled by 100 first, and one too large for its range prints as ∞.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberCharArrayText,
    testing::Values(
        Row{"Millions", [](auto& n) { n.Set(1234567, true); }, "1,234,567"},
        Row{"MinusThousand", [](auto& n) { n.Set(-1000, true); }, "-1,000"},
        Row{"Hundreds", [](auto& n) { n.Set(999, true); }, "999"},
        Row{"Hundred", [](auto& n) { n.Set(100, true); }, "100"},
        Row{"Zero", [](auto& n) { n.Set(0, true); }, "0"},
        Row{"Smallest", [](auto& n) { n.Set(INT_MIN, true); }, "-2,147,483,648"},
        Row{"Largest", [](auto& n) { n.Set(INT_MAX, false); }, "2147483647"},
        Row{"NoComma", [](auto& n) { n.Set(1000, false); }, "1000"},
        Row{"Symbol", [](auto& n) { n.Set(5, true, U'$'); }, "$ 5"},
        Row{"WideSymbol", [](auto& n) { n.Set(-12345, true, U'¥'); }, "¥ -12,345"},
        Row{"FloatBelowThousandNoSuffix", [](auto& n) { n.SetFloat(999.999f, false, 2, kSuffixes); }, "1000.00"},
        Row{"FloatMega", [](auto& n) { n.SetFloat(1234567.0f, false, 2, kSuffixes); }, "1.23M"},
        Row{"FloatKilo", [](auto& n) { n.SetFloat(1500.0f, false, 1, kSuffixes); }, "1.5K"},
        Row{"FloatLastSuffix", [](auto& n) { n.SetFloat(1e36f, false, 1, kSuffixes); }, "1.0U"},
        Row{"FloatMaxFinite", [](auto& n) { n.SetFloat(3e38f, false, 0, kSuffixes); }, "300U"},
        Row{"FloatLeadingDigits", [](auto& n) { n.SetFloat(12345678901.0f, true, 2, nullptr); }, "12,345,679,000.00"},
        Row{"FloatLeadingDigitsNoComma", [](auto& n) { n.SetFloat(12345678901.0f, false, 0, nullptr); },
            "12345679000"},
        Row{"FloatAboveTenMillionKeepsDecimals", [](auto& n) { n.SetFloat(12345678.0f, true, 2, nullptr); },
            "12,345,678.00"},
        Row{"FloatHalfUp", [](auto& n) { n.SetFloat(1.5f, false, 0, nullptr); }, "2"},
        Row{"FloatZero", [](auto& n) { n.SetFloat(0.0f, false, 2, nullptr); }, "0.00"},
        Row{"FloatNegative", [](auto& n) { n.SetFloat(-3.25f, false, 1, nullptr); }, "-3.3"},
        Row{"FloatPrecisionCapped", [](auto& n) { n.SetFloat(0.5f, false, 12, nullptr); }, "0.50000000"},
        Row{"FloatInfinity", [](auto& n) { n.SetFloat(kInf, false, 2, kSuffixes); }, "∞"},
        Row{"FloatMinusInfinity", [](auto& n) { n.SetFloat(-kInf, false, 2, nullptr); }, "-∞"},
        Row{"FloatNaN", [](auto& n) { n.SetFloat(std::numeric_limits<float>::quiet_NaN(), false, 2, nullptr); }, "NaN"},
        Row{"Percentage", [](auto& n) { n.SetPercentage(0.123f, false, 1); }, "12.3 %"},
        Row{"PercentageWhole", [](auto& n) { n.SetPercentage(0.5f, false, 0); }, "50 %"},
        Row{"PercentageNegative", [](auto& n) { n.SetPercentage(-0.25f, false, 0); }, "-25 %"},
        Row{"PercentageComma", [](auto& n) { n.SetPercentage(12.5f, true, 0); }, "1,250 %"},
        Row{"PercentageBeyondRange", [](auto& n) { n.SetPercentage(1e30f, false, 0); }, "∞ %"},
        Row{"PercentageMinusBeyondRange", [](auto& n) { n.SetPercentage(-kInf, false, 2); }, "-∞ %"},
        Row{"PercentageNaN", [](auto& n) { n.SetPercentage(std::numeric_limits<float>::quiet_NaN(), false, 0); },
            "NaN %"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(NumberCharArray, NewBufferAndGrowth) {
  NumberCharArray number(4);
  // The text is right-aligned, so a new buffer of four starts with a single character in its last
  // place, index 3.
  EXPECT_EQ(number.StartIndex(), 3);
  EXPECT_EQ(number.Length(), 1);
  number.Set(-2000000000, true); // needs 14: grows to max(2 x 4, 14)
  // The fourteen characters are one sign, ten digits and three commas.
  EXPECT_EQ(number.View(), "-2,000,000,000");
  // Start plus length is the end of the buffer, so this also shows that the new capacity is
  // exactly 14.
  EXPECT_EQ(number.StartIndex() + number.Length(), 14);
  // A shorter text after the growth must not show leftovers of the longer one; only the start
  // index moves to the right.
  number.Set(7, false);
  EXPECT_EQ(number.View(), "7");
}

} // namespace
} // namespace qb
