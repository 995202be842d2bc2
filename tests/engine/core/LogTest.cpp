#include "engine/core/Log.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb {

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
  test::CapturingLogSink later;
  log::Info("after");
  EXPECT_EQ(later.Entries().size(), 1u);
  log::SetStderrEnabled(true);
}

TEST(Log, EscapedKeepsLettersAndWritesControlsAndBadBytesAsHex) {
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
