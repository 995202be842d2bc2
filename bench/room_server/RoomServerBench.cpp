// The local room server with its game rounds running 100 rooms of 12 protocol bots (1,200 connections on
// loopback, driven by one thread through poll()) through a whole game each, on short stages: records_per_s, the
// game-state records the bots received per second of wall time, and cpu_ms_per_game, the CPU time of the whole
// process but the bots' thread, per game.
#include "bench/support/RoomBots.h"
#include "devserver/game/RelayRooms.h"
#include "devserver/room/RoomServer.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace qb {
namespace {

using namespace std::chrono_literals;

constexpr int kRooms = 100;
constexpr int kPlayers = 12;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_HundredRoomsOfTwelve(benchmark::State& state) {
  log::SetStderrEnabled(false);
  for (auto _ : state) {
    devserver::GameTimes times;
    std::string error;
    if (!devserver::GameTimes::Parse(
            "tick=0.2,choose=5,paint=5,answer=5,grace=0.2,rewind=0.05,rate=0.05,pick=0.05,shown=0.05,final=5", times,
            error))
      return state.SkipWithError(error.c_str());
    devserver::RoomServerOptions options{"127.0.0.1", 0};
    options.roomSeats = kPlayers;
    options.maxUnapproved = kRooms * kPlayers;
    options.tickInterval = 10ms;
    devserver::RoomServer server(options, bench::BotVerifier);
    server.SetGame(std::make_shared<devserver::RelayRooms>(times, 3, kPlayers));
    server.Start();
    bench::RoomBots bots;
    const double cpuBefore = ProcessCpuSeconds(), botsBefore = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRooms * kPlayers; ++i)
      if (!bots.Add("b" + std::to_string(i), server.Port())) return state.SkipWithError("no connection");
    const auto deadline = start + 600s;
    while (bots.Finished() < bots.Size()) {
      if (std::chrono::steady_clock::now() > deadline) return state.SkipWithError("the games did not end");
      bots.Pump(5);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double serverCpu = (ProcessCpuSeconds() - cpuBefore) - (ThreadCpuSeconds() - botsBefore);
    server.Stop();
    state.counters["records_per_s"] = static_cast<double>(bots.Records()) / seconds;
    state.counters["cpu_ms_per_game"] = serverCpu * 1000.0 / kRooms;
    state.counters["wall_s"] = seconds;
  }
}
BENCHMARK(BM_HundredRoomsOfTwelve)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
