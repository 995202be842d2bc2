// Drives an engine frame by frame over a manual clock, for tests: step a number of frames of a given length, or
// run frames until the clock reaches a time, the last frame landing on it exactly.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/ManualClock.h"

#include <chrono>
#include <memory>
#include <thread>

namespace qb::test {

class FrameDriver {
public:
  // Frame length used by Step() and AdvanceTo(): 1/64 s, close to 60 fps and exact in binary, so times add up.
  static constexpr double kFrame = 1.0 / 64.0;

  explicit FrameDriver(bool developmentBuild = false) : platform(&clock) {
    EngineConfig config;
    config.clock = &clock;
    config.platform = &platform;
    config.developmentBuild = developmentBuild;
    engine = std::make_unique<Engine>(config);
  }
  ~FrameDriver() { engine.reset(); }

  // Runs `frames` frames, each `seconds` long.
  void Step(int frames = 1, double seconds = kFrame) {
    for (int i = 0; i < frames; ++i) {
      clock.Advance(seconds);
      engine->RunFrame();
    }
  }
  // Runs frames of at most `step` seconds until the clock reads `seconds`; the last one ends on it exactly.
  void AdvanceTo(double seconds, double step = kFrame) {
    while (clock.Now() < seconds) {
      const double next = clock.Now() + step;
      clock.Set(next < seconds ? next : seconds);
      engine->RunFrame();
    }
  }

  // Runs frames until `done` answers true (checked before each frame) or `maxFrames` have run; answers `done`.
  // For results that arrive from a worker or a socket: bounded, and the clock moves one frame per step.
  template <class Done> bool StepUntil(Done done, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }

  // Runs frames without moving the clock until `done` answers true, for at most `seconds` of wall time; answers
  // `done`. For results made on other threads by real sockets and servers, where game time must stand still.
  template <class Done> bool PollUntil(Done done, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step(1, 0);
      std::this_thread::yield();
    }
    return true;
  }

  double Now() const { return clock.Now(); }
  Engine& operator*() { return *engine; }
  Engine* operator->() { return engine.get(); }

  ManualClock clock;
  HeadlessPlatform platform; // Engine::Run's pacing moves the manual clock

  std::unique_ptr<Engine> engine;
};

} // namespace qb::test
