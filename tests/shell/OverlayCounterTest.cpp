// The request count under every shared overlay, the self-releasing token, and the toasts' one-slot holder.
#include "shell/AlertMessageCache.h"
#include "shell/OverlayCounter.h"
#include "shell/OverlayToken.h"

#include <gtest/gtest.h>

#include <thread>

namespace qb {
namespace {

TEST(OverlayCounter, FirstRequestAndLastReleaseAreReportedAndZeroIsAFloor) {
  OverlayCounter counter;
  EXPECT_FALSE(counter.Release()); // nothing outstanding: no change
  EXPECT_EQ(counter.Count(), 0);
  EXPECT_TRUE(counter.Require());
  EXPECT_FALSE(counter.Require());
  EXPECT_FALSE(counter.Release());
  EXPECT_TRUE(counter.Release());
  EXPECT_FALSE(counter.Release());
  EXPECT_EQ(counter.Count(), 0);
  EXPECT_TRUE(counter.Require()); // still shows again
  EXPECT_TRUE(counter.Reset());
  EXPECT_FALSE(counter.Reset());
}

TEST(OverlayToken, ReleasesOnceWhetherReleasedMovedOrDestroyed) {
  int releases = 0;
  {
    OverlayToken token([&] { ++releases; });
    OverlayToken moved = std::move(token);
    EXPECT_FALSE(token.Holds());
    moved.Release();
    moved.Release();
  }
  EXPECT_EQ(releases, 1);
  {
    OverlayToken a([&] { ++releases; });
    OverlayToken b([&] { releases += 10; });
    a = std::move(b); // a's own request is released when it takes b's
    EXPECT_EQ(releases, 2);
  }
  EXPECT_EQ(releases, 12);
}

TEST(AlertMessageCache, TheLaterOfTwoOffThreadMessagesWins) {
  AlertMessageCache cache;
  std::thread([&] { cache.Put("第一条", 1); }).join();
  std::thread([&] { cache.Put("第二条", 2); }).join();
  auto entry = cache.Take();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->message, "第二条");
  EXPECT_EQ(entry->duration, 2);
  EXPECT_FALSE(cache.Take());
}

} // namespace
} // namespace qb
