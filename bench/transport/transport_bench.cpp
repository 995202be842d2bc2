// The room-server transport: cutting a received stream of mixed frames (against copying the same bytes), the
// per-frame packed write, and the loopback round trip of a game command through the local room server.
#include "devserver/room/RoomServer.h"
#include "room/FrameCutter.h"
#include "room/FramePacker.h"
#include "room/wire/MsgId.h"
#include "tests/room/RoomTestPeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

// About 4 MB of frames as a room server sends them: mostly small room messages and heartbeats, some larger
// game-state records with drawings.
std::vector<std::uint8_t> MixedStream() {
  std::mt19937 random(7);
  std::vector<std::uint8_t> stream;
  while (stream.size() < (4u << 20)) {
    const std::uint32_t roll = random() % 100;
    const std::size_t payload = roll < 20 ? 0 : roll < 85 ? 40 + random() % 400 : roll < 98 ? 2000 + random() % 6000
                                                                                             : 30000 + random() % 30000;
    const std::size_t at = stream.size();
    stream.resize(at + 8 + payload, '{');
    qb::WriteUInt32Le(stream.data() + at, static_cast<std::uint32_t>(payload));
    qb::WriteUInt32Le(stream.data() + at + 4, payload == 0 ? 4 : 95);
  }
  return stream;
}

// Reads of the sizes a socket hands over.
constexpr std::size_t kReadSize = 16384;

void BM_CutMixedFrames(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = MixedStream();
  std::vector<std::uint8_t> sink(kReadSize);
  // The same bytes copied in the same read sizes: the floor the cutter is measured against (after one pass
  // that warms the caches, as the benchmark's own warm-up does for the cutter).
  auto copyPass = [&] {
    for (std::size_t at = 0; at < stream.size(); at += kReadSize) {
      const std::size_t n = std::min(kReadSize, stream.size() - at);
      std::memcpy(sink.data(), stream.data() + at, n);
      benchmark::ClobberMemory();
    }
  };
  copyPass();
  constexpr int copies = 50;
  const auto copyStart = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) copyPass();
  const double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count() / copies;

  std::size_t messages = 0;
  const auto cutStart = std::chrono::steady_clock::now();
  std::int64_t passes = 0;
  for (auto _ : state) {
    qb::FrameCutter cutter;
    for (std::size_t at = 0; at < stream.size(); at += kReadSize) {
      const std::size_t n = std::min(kReadSize, stream.size() - at);
      if (cutter.Feed(std::span(stream.data() + at, n), [&](auto m) {
            benchmark::DoNotOptimize(m.data());
            ++messages;
          }) != qb::FrameCutter::Result::Ok)
        state.SkipWithError("framing error");
    }
    ++passes;
  }
  const double cutSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cutStart).count() / passes;
  state.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * passes);
  state.counters["ratio_vs_memcpy"] = copySeconds / cutSeconds;
  state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutMixedFrames)->Unit(benchmark::kMillisecond);

// One frame's write: a queue of typical game commands and flag changes packed into the reused buffer.
void BM_PackedWrite(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  qb::MessageQueue templateQueue;
  for (std::size_t i = 0; i < count; ++i) {
    qb::RawMessage m(4 + (i % 4 == 0 ? 1200 : 40), 'x');
    qb::WriteUInt32Le(m.data(), i % 4 == 0 ? 94 : 56);
    templateQueue.PushBack(m);
  }
  std::vector<std::uint8_t> buffer(qb::FramePacker::MAX_BUFFER_SIZE);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qb::MessageQueue queue = templateQueue;
    state.ResumeTiming();
    while (!queue.empty()) bytes += qb::FramePacker::Pack(queue, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PackedWrite)->Arg(8)->Arg(64);

// A game command's way to the local room server and the answer's way back, over 127.0.0.1.
void BM_GameCommandRoundTrip(benchmark::State& state) {
  qb::devserver::RoomServer server({"127.0.0.1", 0}, qb::test::FakeVerifier);
  server.Start();
  qb::test::RoomTestPeer peer;
  if (!peer.Connect(server.Port())) return state.SkipWithError("no connection");
  peer.Approve("uuid-bench", "token-uuid-bench", "zelt-bench", "bench");
  if (!peer.WaitFor(qb::MsgId::S2C_JoinRoom)) return state.SkipWithError("not seated");
  for (auto _ : state) {
    const std::size_t mark = peer.received.size();
    peer.Send(qb::MsgId::C2S_GameMsg, R"({"cmd":"GCS"})");
    if (!peer.WaitFor(qb::MsgId::S2C_GameMsg, mark)) return state.SkipWithError("no answer");
    if (peer.received.size() > 1024) peer.received.clear();
  }
}
BENCHMARK(BM_GameCommandRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
