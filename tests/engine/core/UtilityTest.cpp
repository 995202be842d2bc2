// The shared random generator against fixed values, smooth damping, and the worker pool.
#include "engine/core/Random.h"
#include "engine/core/SmoothDamp.h"
#include "engine/core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qb {
namespace {

TEST(Random, GivesTheSameNumbersForASeedEverywhere) {
  struct Row {
    std::int32_t seed;
    std::vector<std::uint32_t> expected;
  };
  // Fixed outputs per seed, including zero and a negative one. A change to the seeding or the
  // generator shows up here, and would change every sequence that is replayed from a seed.
  const Row rows[] = {{0, {0xdec9045du, 0x9a089d75u, 0xab77d362u, 0xc3e16405u}},
                      {12345, {0x89f4befdu, 0x94e95a78u, 0x7a8293bcu, 0xf0f3ccf8u}},
                      {-1, {0x13bdbe29u, 0x894d4f2du}}};
  for (const Row& row : rows) {
    Random random(row.seed);
    for (std::uint32_t expected : row.expected) EXPECT_EQ(random.NextUInt(), expected) << row.seed;
  }
  // The core algorithm against its published reference sequence from the state {1, 2, 3, 4}.
  Random reference;
  // Sets the four state words directly, bypassing the seeding, so a failure here points at the
  // generator step itself.
  reference.SetState({1, 2, 3, 4});
  for (std::uint32_t expected : {11520u, 0u, 5927040u, 70819200u, 2031721883u, 1637235492u})
    EXPECT_EQ(reference.NextUInt(), expected);

  Random ranges(42);
  for (int expected : {-11312, 61575, -65013, 5182, 19671}) EXPECT_EQ(ranges.Range(-65535, 65535), expected);
  Random dice(7);
  for (int expected : {2, 2, 4, 5, 2, 1, 4, 0}) EXPECT_EQ(dice.Range(0, 6), expected);
  // The expected values are integers below 2^24 divided by 2^24 - 1. Both fit a float exactly, so
  // the quotient can be compared with ==.
  Random unit(99);
  for (std::uint32_t bits : {6971200u, 2724209u, 14829840u})
    EXPECT_EQ(unit.Value(), static_cast<float>(bits) / 16777215.0f);
  // A range with equal bounds gives that bound.
  EXPECT_EQ(Random(5).Range(3, 3), 3);
}

TEST(Random, SavedStateRestoresTheSequence) {
  Random& shared = Random::Shared();
  const Random::State before = shared.state();
  const std::uint32_t next = Random(0).NextUInt(); // unrelated generator: no effect on the shared one
  (void)next;
  const Random::State saved = shared.state();
  shared.InitState(1234);
  const int face = shared.Range(0, 100);
  // Undoes both the reseeding and the draw above, so the next number must match a generator set to
  // the earlier state.
  shared.SetState(saved);
  EXPECT_EQ(shared.state(), before);
  Random copy;
  copy.SetState(before);
  EXPECT_EQ(shared.NextUInt(), copy.NextUInt());
  shared.InitState(1234);
  EXPECT_EQ(shared.Range(0, 100), face);
}

TEST(SmoothDamp, ApproachesWithoutPassingTheTarget) {
  // Passed by reference and carried from one call to the next; the smoothing depends on it, so it
  // is reset before each separate check below.
  float velocity = 0;
  float value = 0;
  float previous = 0;
  // 240 steps of 1/60 s make 4 s, eight times the smoothing time of 0.5 s.
  for (int i = 0; i < 240; ++i) {
    value = SmoothDamp(value, 1.0f, velocity, 0.5f, 1.0f / 60.0f);
    EXPECT_LE(value, 1.0f);
    EXPECT_GE(value, previous);
    previous = value;
  }
  EXPECT_NEAR(value, 1.0f, 1e-3f);
  // One step of 0.1 s from 0 towards 1 over 0.5 s, and a capped speed.
  velocity = 0;
  EXPECT_NEAR(SmoothDamp(0, 1, velocity, 0.5f, 0.1f), 0.0617f, 1e-3f);
  velocity = 0;
  // At a top speed of 10, a step of 0.1 s may cover at most 1 unit; the 1e-4 allows for rounding.
  EXPECT_LE(SmoothDamp(0, 100, velocity, 0.1f, 0.1f, 10.0f), 1.0f + 1e-4f);
}

TEST(Worker, ParallelForCoversEveryIndexOnceAndRunOnWorkerReportsFaults) {
  // 10,001 is no multiple of 64, so blocks of 64 leave a remainder of 17 that must be covered too.
  // The counters are atomic because blocks may run on several threads.
  std::vector<std::atomic<int>> hits(10'001);
  ParallelFor(hits.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
  });
  for (const auto& hit : hits) ASSERT_EQ(hit.load(), 1);

  Async<int> failing = RunOnWorker([]() -> int { throw std::runtime_error("no disk"); });
  // The wait is bounded, so a task that never finishes fails the next check instead of hanging the
  // test.
  for (int i = 0; i < 100000 && !failing.IsDone(); ++i) std::this_thread::yield();
  ASSERT_TRUE(failing.IsFaulted());
  EXPECT_EQ(failing.Error(), "no disk");

  std::atomic<bool> ran{false};
  Async<void> done = RunOnWorker([&ran] { ran = true; });
  for (int i = 0; i < 100000 && !done.IsDone(); ++i) std::this_thread::yield();
  EXPECT_TRUE(done.IsCompleted());
  EXPECT_TRUE(ran);
}

} // namespace
} // namespace qb
