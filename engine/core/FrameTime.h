// The frame's time sample: taken once at the start of every frame and read by every phase of it, so that all
// components, routines and tweens behave as if they ran at the same instant.
#pragma once

#include <cstdint>

namespace qb {

struct FrameTime {
  // Scaled game time: the sum of deltaTime since the engine started. Stops while timeScale is 0.
  double time = 0;
  // The sum of unscaledDeltaTime since the engine started.
  double unscaledTime = 0;
  // Real seconds since the engine started at the start of this frame; it keeps running while the game is paused
  // and is never clamped. For a live reading use Engine::RealtimeSinceStartup().
  double realtime = 0;
  // Scaled game time since the current scene was activated.
  double timeSinceLevelLoad = 0;
  // This frame's step: the real time since the last frame, capped at Engine::maximumDeltaTime, times timeScale.
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  // Frames started since the engine started; the first frame is 1.
  std::uint64_t frameCount = 0;
};

} // namespace qb
