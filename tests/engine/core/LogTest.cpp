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

} // namespace qb
