/*
 * Exercises a promise and its async result as two ends of one settlement: the first outcome
 * sticks, a promise destroyed unsettled faults its result, and a string written on a worker thread
 * is read whole after the join.
 */
#include "engine/core/Async.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace qb {

TEST(Async, FirstSettlementWinsAndCancelDropsTheLateResult) {
  Promise<std::string> promise;
  Async<std::string> result = promise.GetAsync();
  EXPECT_EQ(result.Status(), AsyncStatus::Pending);
  EXPECT_TRUE(result.Cancel());
  EXPECT_FALSE(promise.SetResult("late"));
  EXPECT_TRUE(result.IsCanceled());
  EXPECT_TRUE(promise.IsSettled());
}

TEST(Async, AbandonedPromiseFaultsAndVoidResultsComplete) {
  Async<int> orphan;
  {
    Promise<int> promise;
    orphan = promise.GetAsync();
  }
  EXPECT_TRUE(orphan.IsFaulted());
  EXPECT_EQ(orphan.Error(), "abandoned");

  Promise<void> done;
  Async<void> awaited = done.GetAsync();
  EXPECT_TRUE(done.SetResult());
  EXPECT_TRUE(awaited.IsCompleted());
  // A default-made result has no promise behind it: it is not valid and answers as faulted, not as
  // pending.
  EXPECT_FALSE(Async<int>().Valid());
  EXPECT_TRUE(Async<int>().IsFaulted());
}

TEST(Async, ResultWrittenOnAnotherThreadIsSeenWhole) {
  Promise<std::string> promise;
  Async<std::string> result = promise.GetAsync();
  std::thread worker([p = std::move(promise)]() mutable { p.SetResult(std::string(1000, 'x')); });
  worker.join();
  ASSERT_TRUE(result.IsCompleted());
  EXPECT_EQ(result.Result().size(), 1000u);
}

} // namespace qb
