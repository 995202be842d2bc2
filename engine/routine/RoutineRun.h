// The scheduler's record of one started routine: its coroutine, its owner, where it is suspended, what it waits
// for, and the time-outs around the parts it is running.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/RoutineWait.h"
#include "engine/routine/Task.h"

#include <coroutine>
#include <cstdint>

namespace qb {

class RoutineScheduler;

// A time-out around an awaited routine (WithTimeout); these form a stack, innermost first.
struct RoutineTimeout {
  RoutineTimeout* outer = nullptr;
  double deadline = 0;
  bool realtime = false;
  bool timedOut = false;
  std::coroutine_handle<> awaiting; // resumed with "timed out" when the deadline passes
  Routine* child = nullptr;         // destroyed when the deadline passes
};

class RoutineRun {
public:
  RoutineScheduler* scheduler = nullptr;
  Routine task;
  Handle<Component> owner;
  std::coroutine_handle<> leaf; // the innermost suspended coroutine
  RoutineWait wait;
  RoutineTimeout* timeouts = nullptr;
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  std::int32_t activeSlot = -1;
  bool resuming = false;
  bool stopRequested = false;
};

} // namespace qb
