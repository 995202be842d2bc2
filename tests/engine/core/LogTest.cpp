/*
 * Checks the log front end: which lines are formatted at all, which ones reach a sink, and how
 * text is escaped. Sinks receive lines while they are alive, so the tests open and close scopes
 * around them. The stderr switch and the minimum level are global, so each test that needs them
 * sets them itself.
 */
#include "engine/core/Log.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {
// An argument that counts how often it is formatted.
struct Counted {
  int* formats;
};
} // namespace
} // namespace qb

template <> struct fmt::formatter<qb::Counted> {
  // Accepts no format options, only a plain "{}".
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  template <class Context> auto format(const qb::Counted& counted, Context& ctx) const {
    // The count sits behind a pointer, so it can rise although the argument is const and may be
    // copied on its way here.
    ++*counted.formats;
    return fmt::format_to(ctx.out(), "counted");
  }
};

namespace qb {

// A line nobody would see is never formatted; a line longer than the buffer on the stack still arrives whole.
TEST(Log, FormatsOnlyWhatReachesASinkAndLongLinesWhole) {
  log::SetStderrEnabled(false);
  log::SetMinimumLevel(LogLevel::Info);
  int formats = 0;
  log::Error("nobody listens {}", Counted{&formats});
  EXPECT_EQ(formats, 0);
  {
    test::CapturingLogSink sink;
    log::Debug("below the level {}", Counted{&formats});
    EXPECT_EQ(formats, 0);
    log::Info("seen {}", Counted{&formats});
    EXPECT_EQ(formats, 1);
    // Three times the inline buffer, so the line cannot fit on the stack.
    const std::string longText(3 * log::kInlineLineBytes, 'x');
    log::Warning("{}|{}", longText, Counted{&formats});
    ASSERT_EQ(sink.Entries().size(), 2u);
    EXPECT_EQ(sink.Entries()[0].message, "seen counted");
    EXPECT_EQ(sink.Entries()[1].message, longText + "|counted");
  }
  log::Error("nobody again {}", Counted{&formats});
  // Still 2: one for the short line and one for the long one, so outgrowing the buffer did not
  // format the argument twice.
  EXPECT_EQ(formats, 2);
  log::SetStderrEnabled(true);
}

TEST(Log, DropsBelowMinimumLevelAndStopsAtSinkRemoval) {
  log::SetStderrEnabled(false);
  {
    test::CapturingLogSink sink;
    log::SetMinimumLevel(LogLevel::Info);
    log::Debug("hidden {}", 1);
    log::Warning("seen {}", 2);
    ASSERT_EQ(sink.Entries().size(), 1u);
    EXPECT_EQ(sink.Entries()[0].message, "seen 2");
    EXPECT_EQ(sink.Entries()[0].level, LogLevel::Warning);
  }
  // Made after the first sink is gone; it holds just the line logged from here on.
  test::CapturingLogSink later;
  log::Info("after");
  EXPECT_EQ(later.Entries().size(), 1u);
  log::SetStderrEnabled(true);
}

TEST(Log, EscapedKeepsLettersAndWritesControlsAndBadBytesAsHex) {
  // Valid letters pass unchanged, each byte of a control or broken sequence becomes \x and two hex
  // digits, and a backslash is doubled so that it cannot be taken for the start of such an escape.
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"玩家 zelt-1", "玩家 zelt-1"},
      {"a\nb\r\t", "a\\x0ab\\x0d\\x09"},
      {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},    // the one-character escape (U+009B)
      {"\xff\xe4\xb8", "\\xff\\xe4\\xb8"}, // not UTF-8, and a cut sequence
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(log::Escaped(c.in), c.out) << c.in;
}

} // namespace qb
