// The error-code table: the parse rules of its text and the look-up before and after the table is published.
#include "shell/ErrorCodeMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace qb {
namespace {

// Checks the parser that turns alternating code and message lines into a table, and the look-up
// while no table is published. Each row gives a text, the pairs that must survive and the line at
// which parsing stops, counted from 1, with 0 for a text read to its end. The last test runs the
// same parser over the packaged table.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::pair<std::int32_t, std::string>> expected;
  int stopLine;
};

class ErrorCodeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ErrorCodeParse, KeepsThePairsBeforeTheFirstBadLine) {
  const ParseCase& c = GetParam();
  ErrorCodeMessages::ParseResult result = ErrorCodeMessages::Init(c.text);
  // The size is compared too, so that an entry read past the bad line fails the test.
  EXPECT_EQ(result.msg.size(), c.expected.size());
  for (const auto& [code, message] : c.expected) {
    ASSERT_TRUE(result.msg.contains(code)) << code;
    EXPECT_EQ(result.msg.at(code), message);
  }
  EXPECT_EQ(result.stopLine, c.stopLine);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorCodeParse,
    ::testing::Values(
        ParseCase{"ThirdCodeNotNumeric", "1001\n房间不存在\n-7\n网络超时\nabc\n无效\n4\n四\n",
                  {{1001, "房间不存在"}, {-7, "网络超时"}}, 5},
        ParseCase{"DuplicateCodeEnds", "1\n一\n2\n二\n1\n又一\n3\n三", {{1, "一"}, {2, "二"}}, 5},
        ParseCase{"CrLfAndBom", "\xEF\xBB\xBF" "5\r\n五\r\n+6\r\n六\r\n", {{5, "五"}, {6, "六"}}, 0},
        ParseCase{"LoneCarriageReturns", "5\r五\r6\r六", {{5, "五"}, {6, "六"}}, 0},
        ParseCase{"SpacesAroundCode", " 42 \n答案\n", {{42, "答案"}}, 0},
        ParseCase{"Int32Limits", "-2147483648\n最小\n2147483647\n最大\n2147483648\n超出\n",
                  {{-2147483647 - 1, "最小"}, {2147483647, "最大"}}, 5},
        ParseCase{"CodeWithoutMessage", "1\n一\n2", {{1, "一"}}, 3},
        ParseCase{"BlankLineBetweenPairsEnds", "1\n一\n\n2\n二\n", {{1, "一"}}, 3},
        ParseCase{"EmptyText", "", {}, 0},
        ParseCase{"SignsAndJunk", "+-3\n坏\n", {}, 1}),
    [](const ::testing::TestParamInfo<ParseCase>& param_info) { return std::string(param_info.param.name); });

TEST(ErrorCodeMessages, UnloadedTableShowsTheCode) {
  // Holds only while nothing in the process has published a table.
  ASSERT_EQ(ErrorCodeMessages::instance, nullptr);
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(1001), "错误码:1001");
  EXPECT_EQ(ErrorCodeMessages::GetErrorMessage(-5), "错误码:-5");
}

TEST(ErrorCodeMessages, ThePackagedTableParsesToItsEnd) {
  const char* source = std::getenv("QUIBBO_SOURCE_DIR");
  // The variable is required here; there is no fallback to the source path.
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/assets/error_codes.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ErrorCodeMessages::ParseResult result = ErrorCodeMessages::Init(text);
  EXPECT_EQ(result.stopLine, 0) << result.stopReason;
  EXPECT_GE(result.msg.size(), 10u);
  EXPECT_EQ(result.msg.at(20), "请先校准系统时间");
}

} // namespace
} // namespace qb
