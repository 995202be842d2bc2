// Results that arrive later, possibly from another thread: a `Promise<T>` fills them in, an `Async<T>` reads them.
// The main thread polls an Async once per frame (or awaits it in a routine); producers may be any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qb {

enum class AsyncStatus { Pending, Completed, Faulted, Canceled };

namespace detail {

template <class T> struct AsyncState {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  std::atomic<AsyncStatus> status{AsyncStatus::Pending};
  std::mutex mutex; // guards value and error while they are written
  std::optional<Value> value;
  std::string error;

  // The first settlement wins; later ones (a result after a cancel, say) are ignored and report false.
  template <class Fill> bool Settle(AsyncStatus to, Fill&& fill) {
    std::lock_guard lock(mutex);
    if (status.load(std::memory_order_relaxed) != AsyncStatus::Pending) return false;
    fill(*this);
    status.store(to, std::memory_order_release);
    return true;
  }
};

} // namespace detail

// The reading side. Copies share one result. A default-constructed Async is invalid and reports Faulted.
template <class T> class Async {
public:
  using Value = typename detail::AsyncState<T>::Value;

  Async() = default;

  bool Valid() const { return state_ != nullptr; }
  AsyncStatus Status() const {
    return state_ ? state_->status.load(std::memory_order_acquire) : AsyncStatus::Faulted;
  }
  bool IsDone() const { return Status() != AsyncStatus::Pending; }
  bool IsCompleted() const { return Status() == AsyncStatus::Completed; }
  bool IsFaulted() const { return Status() == AsyncStatus::Faulted; }
  bool IsCanceled() const { return Status() == AsyncStatus::Canceled; }

  // Precondition: IsCompleted(). Once settled the value no longer changes, so no lock is needed to read it.
  const Value& Result() const { return *state_->value; }
  // The fault's description; empty unless IsFaulted().
  std::string Error() const {
    if (!state_) return "invalid result";
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }

  // Marks a pending result canceled; the producer's later result is dropped. Returns whether it took effect.
  bool Cancel() const {
    return state_ && state_->Settle(AsyncStatus::Canceled, [](auto&) {});
  }

private:
  template <class> friend class Promise;
  explicit Async(std::shared_ptr<detail::AsyncState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::AsyncState<T>> state_;
};

// The writing side. Move-only; a promise destroyed while still pending faults its result ("abandoned"), so a
// reader never waits for a producer that has gone.
template <class T> class Promise {
public:
  using Value = typename detail::AsyncState<T>::Value;

  Promise() : state_(std::make_shared<detail::AsyncState<T>>()) {}
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&& other) noexcept {
    if (this != &other) {
      Abandon();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;
  ~Promise() { Abandon(); }

  Async<T> GetAsync() const { return Async<T>(state_); }

  template <class... Args> bool SetResult(Args&&... args) {
    return state_ && state_->Settle(AsyncStatus::Completed, [&](auto& s) { s.value.emplace(std::forward<Args>(args)...); });
  }
  bool SetFault(std::string error) {
    return state_ && state_->Settle(AsyncStatus::Faulted, [&](auto& s) { s.error = std::move(error); });
  }
  bool SetCanceled() {
    return state_ && state_->Settle(AsyncStatus::Canceled, [](auto&) {});
  }
  // Whether the reader canceled (or the result is otherwise settled): a producer may stop early.
  bool IsSettled() const { return !state_ || state_->status.load(std::memory_order_acquire) != AsyncStatus::Pending; }

private:
  void Abandon() {
    if (state_) state_->Settle(AsyncStatus::Faulted, [](auto& s) { s.error = "abandoned"; });
  }
  std::shared_ptr<detail::AsyncState<T>> state_;
};

template <class T> Async<std::decay_t<T>> MakeCompletedAsync(T&& value) {
  Promise<std::decay_t<T>> promise;
  promise.SetResult(std::forward<T>(value));
  return promise.GetAsync();
}

template <class T> Async<T> MakeFaultedAsync(std::string error) {
  Promise<T> promise;
  promise.SetFault(std::move(error));
  return promise.GetAsync();
}

} // namespace qb
