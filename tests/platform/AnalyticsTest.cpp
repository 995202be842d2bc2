// The analytics start: the desktop sink logs the channel and never the whole key; a key of another form, or no
// channel, is refused and the service is not started.
#include "platform/analytics/Analytics.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::analytics {
namespace {

TEST(Analytics, StartsWithAWellFormedKeyAndLogsNoMoreThanItsEnd) {
  constexpr const char* kKey = "5e0c1d2f3a4b6978c0d1e2f3";
  struct Case {
    const char* key;
    const char* channel;
    bool started;
  };
  for (const Case& c : {Case{kKey, "ZELT-Android", true}, Case{"5e0c1d2f3a4b6978c0d1e2f", "ZELT-Android", false},
                        Case{"5E0C1D2F3A4B6978C0D1E2F3", "ZELT-Android", false},
                        Case{"5e0c1d2f3a4b6978c0d1e2f3a", "ZELT-Android", false}, Case{"", "ZELT-Android", false},
                        Case{kKey, "", false}}) {
    test::CapturingLogSink log;
    EXPECT_EQ(Start(c.key, c.channel), c.started) << c.key << " " << c.channel;
    EXPECT_EQ(log.Contains("analytics: started, channel ZELT-Android, key …e2f3"), c.started) << c.key;
    EXPECT_EQ(log.Contains("not started", LogLevel::Warning), !c.started) << c.key;
    if (*c.key) {
      EXPECT_FALSE(log.Contains(c.key)) << "the key was logged";
    }
  }
}

} // namespace
} // namespace qb::analytics
