// Resumable routines as C++20 coroutines. `Task<T>` is lazy (nothing runs until it is started or awaited),
// move-only, and owns its coroutine: destroying an unfinished task cancels it, destroying every routine it is
// awaiting with it. `Routine` is the task without a value; a component starts one with StartRoutine, and any
// routine may `co_await` another task, which then runs inside it (owned by the same component) and hands back
// its value. Exceptions thrown in a task reach the routine that awaits it; one that leaves a started routine is
// logged and ends that routine.
//
// A coroutine lambda must not capture: its captures live in the lambda object, which is gone by the time the
// routine resumes. Pass what it needs as parameters (they are copied into the routine), e.g.
//   StartRoutine([](Panel& panel, float seconds) -> Routine { co_await WaitForSeconds(seconds); ... }(*this, 2));
// A member coroutine uses `this`: it must not outlive its object (a routine a component starts on itself is
// stopped when the component goes; one awaited from another component's routine is not).
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qb {

class RoutineRun;

namespace detail {

struct PromiseBase {
  RoutineRun* run = nullptr;            // the started routine this coroutine runs in
  std::coroutine_handle<> continuation; // the awaiting coroutine, resumed when this one ends
  std::exception_ptr exception;

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      std::coroutine_handle<> next = self.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <class T> struct ValuePromise : PromiseBase {
  std::optional<T> value;
  template <class U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
  T Take() {
    if (exception) std::rethrow_exception(exception);
    return std::move(*value);
  }
};

template <> struct ValuePromise<void> : PromiseBase {
  void return_void() noexcept {}
  void Take() {
    if (exception) std::rethrow_exception(exception);
  }
};

} // namespace detail

template <class T> class [[nodiscard]] Task {
public:
  struct promise_type : detail::ValuePromise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return handle_ && handle_.done(); }
  // Cancels the task (and whatever it awaits) unless it has finished.
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }
  Handle handle() const { return handle_; }

  // Awaiting a task runs it inside the awaiting routine and gives its value (or rethrows its exception).
  struct Awaiter {
    Task task;
    bool await_ready() const noexcept { return !task.handle_ || task.handle_.done(); }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) noexcept {
      auto& promise = task.handle_.promise();
      promise.run = caller.promise().run;
      promise.continuation = caller;
      return task.handle_;
    }
    T await_resume() {
      if constexpr (std::is_void_v<T>) {
        if (!task.handle_) return; // an empty routine finishes at once
      }
      return task.handle_.promise().Take();
    }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{std::move(*this)}; }

private:
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

using Routine = Task<void>;

} // namespace qb
