// What a suspended routine waits for, as the scheduler sees it: a phase, a first frame, and a readiness test over
// the frame's time sample. Awaitables fill one in when they suspend; nothing is allocated.
#pragma once

#include "engine/core/FrameTime.h"

#include <cstdint>

namespace qb {

struct RoutineWait {
  // Tested only in frames numbered notBeforeFrame or later; nullptr means "ready".
  bool (*ready)(const void* self, const FrameTime& time) = nullptr;
  const void* self = nullptr;
  std::uint64_t notBeforeFrame = 0;
  // Resumes in the EndOfFrame phase instead of the Routines phase.
  bool endOfFrame = false;
};

} // namespace qb
