// Remembers which thread runs the frame loop, for the debug-build checks of main-thread-only entry points.
#include "engine/core/MainThread.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace qb {

namespace {
// Until SetMainThread runs, the first thread to ask is taken as the main one.
std::atomic<std::thread::id> mainThread{};
} // namespace

void SetMainThread() { mainThread.store(std::this_thread::get_id()); }

bool IsMainThread() {
  std::thread::id expected{};
  const std::thread::id self = std::this_thread::get_id();
  if (mainThread.compare_exchange_strong(expected, self)) return true;
  return expected == self;
}

void AssertMainThread(const char* where) {
  if (IsMainThread()) return;
  log::Error("{} called off the main thread", where);
  std::abort();
}

} // namespace qb
