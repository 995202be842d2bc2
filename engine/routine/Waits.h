// What a routine can wait for: `co_await WaitForNextFrame()`, `WaitForEndOfFrame()`, `WaitForSeconds(s)` (game
// time, scaled), `WaitForSecondsRealtime(s)`, `WaitUntil(predicate)`, an `Async<T>` (until it is settled; gives its
// status), or a `RoutineHandle` (until that routine ends). Time waits end in the first frame whose time sample has
// reached the deadline, never earlier and never a frame later; every wait lasts at least until the next frame,
// except WaitUntil and Async, which do not suspend when already satisfied.
#pragma once

#include "engine/core/Async.h"
#include "engine/core/FrameTime.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/routine/RoutineRun.h"
#include "engine/routine/RoutineScheduler.h"

#include <cassert>
#include <coroutine>
#include <utility>

namespace qb {

namespace detail {

// Registers the suspension of `h` with its routine; returns the routine for the wait's details.
template <class P> RoutineRun& Suspend(std::coroutine_handle<P> h) {
  RoutineRun* run = h.promise().run;
  assert(run && "a routine waited outside a started routine");
  run->leaf = h;
  return *run;
}

inline std::uint64_t NextFrameOf(const RoutineRun& run) { return run.scheduler->Time().frameCount + 1; }

} // namespace detail

struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    RoutineRun& run = detail::Suspend(h);
    run.wait = {nullptr, nullptr, detail::NextFrameOf(run), false};
  }
  void await_resume() const noexcept {}
};

// Resumes after the frame's Render phase: this frame's, or the next one's when awaited at the end of a frame.
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    RoutineRun& run = detail::Suspend(h);
    const std::uint64_t frame = run.scheduler->Time().frameCount;
    run.wait = {nullptr, nullptr, run.scheduler->InEndOfFramePass() ? frame + 1 : frame, true};
  }
  void await_resume() const noexcept {}
};

namespace detail {

// Waits until the frame's sample of one clock (`FrameTime::*Clock`) reaches the time of the suspension plus the
// given seconds.
template <double FrameTime::*Clock> class WaitForClock {
public:
  explicit WaitForClock(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    RoutineRun& run = detail::Suspend(h);
    deadline_ = run.scheduler->Time().*Clock + seconds_;
    run.wait = {&Ready, this, detail::NextFrameOf(run), false};
  }
  void await_resume() const noexcept {}

private:
  static bool Ready(const void* self, const FrameTime& t) {
    return t.*Clock >= static_cast<const WaitForClock*>(self)->deadline_;
  }
  double seconds_;
  double deadline_ = 0;
};

} // namespace detail

using WaitForSeconds = detail::WaitForClock<&FrameTime::time>;
using WaitForSecondsRealtime = detail::WaitForClock<&FrameTime::realtime>;

// Checks `predicate` now and then once per frame, in the Routines phase, until it answers true.
template <class Predicate> class WaitUntil {
public:
  explicit WaitUntil(Predicate predicate) : predicate_(std::move(predicate)) {}
  bool await_ready() { return predicate_(); }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    RoutineRun& run = detail::Suspend(h);
    run.wait = {&Ready, this, detail::NextFrameOf(run), false};
  }
  void await_resume() const noexcept {}

private:
  static bool Ready(const void* self, const FrameTime&) {
    return const_cast<WaitUntil*>(static_cast<const WaitUntil*>(self))->predicate_();
  }
  Predicate predicate_;
};

template <class T> class AsyncAwaiter {
public:
  explicit AsyncAwaiter(Async<T> async) : async_(std::move(async)) {}
  bool await_ready() const { return async_.IsDone(); }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    RoutineRun& run = detail::Suspend(h);
    run.wait = {&Ready, this, detail::NextFrameOf(run), false};
  }
  AsyncStatus await_resume() const { return async_.Status(); }

private:
  static bool Ready(const void* self, const FrameTime&) { return static_cast<const AsyncAwaiter*>(self)->async_.IsDone(); }
  Async<T> async_;
};

// Polls the result once per frame until it is completed, faulted or canceled; gives the status.
template <class T> AsyncAwaiter<T> operator co_await(const Async<T>& async) { return AsyncAwaiter<T>(async); }

// Waits until another started routine has finished or been stopped.
inline auto operator co_await(const RoutineHandle& routine) {
  return WaitUntil([routine] { return !routine.IsRunning(); });
}

} // namespace qb
