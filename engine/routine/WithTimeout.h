// `co_await WithTimeout(child, seconds)` runs `child` inside the awaiting routine and answers true when it
// finished in time; when `seconds` of game time (or real time, with TimeoutClock::Real) pass first, the child is
// cancelled (destroyed with whatever it awaits) and the answer is false. A child that finishes in the frame of
// the deadline counts as in time.
#pragma once

#include "engine/routine/RoutineRun.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/Task.h"

#include <cassert>
#include <coroutine>
#include <utility>

namespace qb {

enum class TimeoutClock { Game, Real };

class TimeoutAwaiter {
public:
  TimeoutAwaiter(Routine child, double seconds, TimeoutClock clock)
      : child_(std::move(child)), seconds_(seconds) {
    timeout_.realtime = clock == TimeoutClock::Real;
  }
  TimeoutAwaiter(TimeoutAwaiter&&) = delete;

  bool await_ready() const noexcept { return !child_.Valid(); }
  template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) {
    run_ = caller.promise().run;
    assert(run_ && "WithTimeout awaited outside a started routine");
    const FrameTime& time = run_->scheduler->Time();
    timeout_.deadline = (timeout_.realtime ? time.realtime : time.time) + seconds_;
    timeout_.awaiting = caller;
    timeout_.child = &child_;
    timeout_.outer = run_->timeouts;
    run_->timeouts = &timeout_;
    auto& promise = child_.handle().promise();
    promise.run = run_;
    promise.continuation = caller;
    return child_.handle();
  }
  bool await_resume() {
    if (!run_) return true; // an empty child: nothing to wait for
    if (timeout_.timedOut) return false;
    run_->timeouts = timeout_.outer;
    child_.handle().promise().Take(); // rethrows the child's exception
    return true;
  }

private:
  Routine child_;
  double seconds_;
  RoutineRun* run_ = nullptr;
  RoutineTimeout timeout_;
};

inline TimeoutAwaiter WithTimeout(Routine child, double seconds, TimeoutClock clock = TimeoutClock::Game) {
  return TimeoutAwaiter(std::move(child), seconds, clock);
}

} // namespace qb
