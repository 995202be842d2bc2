// Work off the main thread: RunOnWorker hands a function to the worker pool and gives an Async that the main
// thread polls once per frame (or awaits in a routine); ParallelFor splits a loop over an array across the pool
// and the calling thread and returns when every part is done. Workers never touch scene objects, signals,
// routines or tweens.
#pragma once

#include "engine/core/Async.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace qb {

// Queues `job` on the shared worker pool (started on first use, one thread per core but one, at least one).
void PostToWorker(std::function<void()> job);

// Runs `fn` on a worker; its result (or its exception, as a fault) settles the Async.
template <class Fn> auto RunOnWorker(Fn fn) -> Async<std::invoke_result_t<Fn&>> {
  using R = std::invoke_result_t<Fn&>;
  auto promise = std::make_shared<Promise<R>>();
  Async<R> result = promise->GetAsync();
  PostToWorker([promise, fn = std::move(fn)]() mutable {
    if (promise->IsSettled()) return; // canceled before it started
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        promise->SetResult();
      } else {
        promise->SetResult(fn());
      }
    } catch (const std::exception& e) {
      promise->SetFault(e.what());
    } catch (...) {
      promise->SetFault("unknown exception");
    }
  });
  return result;
}

// Calls body(begin, end) over disjoint ranges covering [0, count), at most `grain` items each, on the pool and
// the calling thread; returns when all are done. `body` must be safe to run concurrently on disjoint ranges.
void ParallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

} // namespace qb
