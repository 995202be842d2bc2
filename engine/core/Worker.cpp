// The worker pool: a locked job queue served by a fixed set of threads that live until the process ends.
#include "engine/core/Worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qb {

namespace {

// Runs queued jobs on a fixed set of threads and splits loops between them and the caller. Post
// and Serve meet at one mutex-guarded queue, first in, first out. The pool is built on the first
// call to Pool, and its destructor joins the threads after the queue has drained.
class WorkerPool {
public:
  WorkerPool() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when the count is unknown: 8 cores give 7 threads, while 1
    // or 0 gives 1.
    const unsigned count = std::max(1u, cores > 1 ? cores - 1 : 1u);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, so a thread that has just found nothing to do cannot miss the wake-up
      // before it sleeps.
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

  std::size_t size() const { return threads_.size(); }

private:
  void Serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return; // stopping, and nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs with the mutex released, so other threads can take jobs meanwhile and the job itself
      // may post more.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

} // namespace

void PostToWorker(std::function<void()> job) { Pool().Post(std::move(job)); }

void ParallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  grain = std::max<std::size_t>(1, grain);
  // Rounds up: 10 items with grain 4 make 3 chunks, [0, 4), [4, 8) and [8, 10).
  const std::size_t chunks = (count + grain - 1) / grain;
  if (chunks == 1) {
    body(0, count);
    return;
  }
  // Helpers and the caller take chunks from one counter; the caller waits for the helpers it posted.
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    std::size_t running = 0;
  };
  auto shared = std::make_shared<Shared>();
  auto work = [shared, chunks, count, grain, &body] {
    // fetch_add hands each chunk index to one thread only; a helper that starts late finds the
    // counter at or past `chunks` and does nothing.
    for (std::size_t c; (c = shared->next.fetch_add(1)) < chunks;) body(c * grain, std::min(count, (c + 1) * grain));
  };
  // The caller works too, so one helper fewer than there are chunks is enough.
  const std::size_t helpers = std::min(chunks - 1, Pool().size());
  shared->running = helpers;
  for (std::size_t i = 0; i < helpers; ++i) {
    Pool().Post([shared, work] {
      work();
      std::lock_guard lock(shared->mutex);
      if (--shared->running == 0) shared->done.notify_one();
    });
  }
  work();
  std::unique_lock lock(shared->mutex);
  shared->done.wait(lock, [&] { return shared->running == 0; });
}

} // namespace qb
