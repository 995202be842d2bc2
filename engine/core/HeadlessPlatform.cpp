// Frame pacing without a display: the thread sleeps (or a manual clock moves on).
#include "engine/core/HeadlessPlatform.h"

#include "engine/core/ManualClock.h"

#include <chrono>
#include <thread>

namespace qb {

void HeadlessPlatform::Wait(double seconds) {
  if (seconds <= 0) return;
  if (clock_)
    clock_->Advance(seconds);
  else
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace qb
