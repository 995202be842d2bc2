// A checked reference to a started routine: whether it still runs, and something to stop or await.
#pragma once

#include <cstdint>

namespace qb {

class RoutineScheduler;

class RoutineHandle {
public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* scheduler, std::uint32_t index, std::uint32_t generation)
      : scheduler_(scheduler), index_(index), generation_(generation) {}

  // False once the routine has finished or been stopped (and for an empty handle).
  bool IsRunning() const;

  RoutineScheduler* scheduler() const { return scheduler_; }
  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return generation_; }

private:
  RoutineScheduler* scheduler_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

} // namespace qb
