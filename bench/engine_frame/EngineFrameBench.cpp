// A steady-state frame of the runtime: 1,000 updating components, 200 routines waiting on time and 200 running
// tweens. Reports microseconds and heap allocations per frame (through the counting global allocator).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ManualClock.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace qb {
namespace {

class Spinner : public Component {
public:
  float angle = 0;
  float alpha = 0;

protected:
  void Update() override { angle += 90.0f * Engine::Current().Time().deltaTime; }
};

Routine Pulse(Spinner& s, double period) {
  for (;;) {
    co_await WaitForSeconds(period);
    s.angle = 0;
  }
}

void BM_SteadyFrame(benchmark::State& state) {
  ManualClock clock;
  EngineConfig config;
  config.clock = &clock;
  Engine engine(config);
  std::vector<Spinner*> spinners;
  GameObject& root = engine.CreateObject("root");
  for (int i = 0; i < 1000; ++i) spinners.push_back(&root.CreateChild("s").AddComponent<Spinner>());
  for (int i = 0; i < 200; ++i) spinners[i]->StartRoutine(Pulse(*spinners[i], 0.25 + 0.01 * i));
  for (int i = 0; i < 200; ++i) {
    Spinner* s = spinners[500 + i];
    tween::To<float>(s, [s] { return s->alpha; }, [s](float a) { s->alpha = a; }, 1.0f, 1e9f)
        .SetEase(Ease::OutSine);
  }
  for (int i = 0; i < 120; ++i) { // reach the steady state: every list at its size, every routine past its start
    clock.Advance(1.0 / 60);
    engine.RunFrame();
  }

  const std::uint64_t allocationsBefore = qb::test::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    clock.Advance(1.0 / 60);
    engine.RunFrame();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["allocs_per_frame"] =
      static_cast<double>(qb::test::AllocationCount() - allocationsBefore) / static_cast<double>(frames);
  state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(frames);
  state.counters["running_tweens"] = tween::PlayingCount();
  state.counters["running_routines"] =
      static_cast<double>(engine.System<RoutineScheduler>().RunningCount());
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
