// Hostile-peer probes of the local backend over loopback, each run once, with what they cost the server process as
// counters: a room peer that never reads, a flood of game commands, chunked uploads, slow request heads, idle
// unapproved connections, and running out of file descriptors.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/room/RoomServer.h"
#include "room/wire/FrameBytes.h"
#include "room/wire/MsgId.h"
#include "tests/room/RoomTestPeer.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/RawSocket.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qb;
using Clock = std::chrono::steady_clock;

// Resident and peak resident memory of this process, in MiB.
double StatusMiB(const char* key) {
  // Each figure has its own line, a key followed by padding, a number and the unit kB. The prefix
  // test finds the line, and stod skips the padding and stops at the unit, so 20480 kB becomes 20
  // MiB. A key that is not found gives 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  return 0;
}
double RssMiB() { return StatusMiB("VmRSS:"); }
double PeakMiB() { return StatusMiB("VmHWM:"); }
// Writing 5 makes Linux lower the peak figure to the current resident size, so PeakMiB() does not
// report the high mark of an earlier probe. The temporary stream is flushed and closed within this
// statement.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Polls about once a millisecond. The condition is tested before the clock, so one that already
// holds returns true at once, even with a limit of zero.
template <class F> bool Within(double seconds, F condition) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

devserver::RoomServerOptions RoomOptions() {
  devserver::RoomServerOptions options;
  // Port 0 lets the system pick a free port, which the probes then learn from the server's Port().
  options.port = 0;
  return options;
}

// A seated peer that sends heartbeats and never reads their answers.
void BM_RoomPeerThatNeverReads(benchmark::State& state) {
  test::CapturingLogSink log;
  for (auto _ : state) {
    devserver::RoomServer server(RoomOptions(), test::FakeVerifier);
    server.Start();
    test::RawSocket peer(server.Port());
    peer.Send(test::ApprovalFrame("lazy"));
    Within(5, [&] { return server.RoomOfPlayer("zelt-lazy").has_value(); });
    const double before = RssMiB();
    std::string beats;
    for (int i = 0; i < 4096; ++i) beats += test::RoomFrame(MsgId::C2S_HB, "");
    const auto start = Clock::now();
    std::size_t sent = 0;
    // Up to 64 MiB of heartbeats (8 Mi answers), or until the server gives up on the peer.
    while (sent < (64u << 20) && server.ConnectionCount() > 0 && peer.Send(beats)) sent += beats.size();
    Within(5, [&] { return server.ConnectionCount() == 0; });
    // A heartbeat has an empty payload, so its frame is the header alone and the byte count
    // divided by the header size gives the number of frames.
    state.counters["heartbeats_sent"] = static_cast<double>(sent / kFrameHeaderSize);
    state.counters["rss_growth_MiB"] = RssMiB() - before;
    state.counters["closed"] = server.ConnectionCount() == 0 ? 1 : 0;
    state.counters["seconds_to_close"] = std::chrono::duration<double>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_RoomPeerThatNeverReads)->Iterations(1)->Unit(benchmark::kMillisecond);

// 200 MiB of game commands from a seated player.
void BM_GameCommandFlood(benchmark::State& state) {
  test::CapturingLogSink log;
  for (auto _ : state) {
    devserver::RoomServer server(RoomOptions(), test::FakeVerifier);
    server.Start();
    test::RoomTestPeer peer;
    peer.Connect(server.Port());
    peer.Approve("uuid-a", "token-uuid-a", "zelt-a", "a");
    peer.WaitFor(MsgId::S2C_JoinRoom);
    const double before = RssMiB();
    // Each command is 19 + 60000 + 2 = 60021 bytes, so the loop below ends after 3495 sends, just
    // over 200 MiB.
    const std::string command = "{\"cmd\":\"PT\",\"pad\":\"" + std::string(60000, 'x') + "\"}";
    std::size_t sent = 0;
    while (sent < (200u << 20)) {
      peer.Send(MsgId::C2S_GameMsg, command);
      sent += command.size();
    }
    // The connection keeps its order, so the heartbeat reaches the server behind the whole flood
    // and its answer shows that the commands were read before memory is measured. The mark keeps
    // an earlier answer from ending the wait.
    const std::size_t mark = peer.received.size();
    peer.Send(MsgId::C2S_HB, "");
    peer.WaitFor(MsgId::S2C_HB, mark, 30);
    state.counters["sent_MiB"] = static_cast<double>(sent) / (1 << 20);
    state.counters["rss_growth_MiB"] = RssMiB() - before;
    state.counters["kept_commands"] = static_cast<double>(server.GameCommands().size());
  }
}
BENCHMARK(BM_GameCommandFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

devserver::CloudBackendOptions CloudOptions() {
  devserver::CloudBackendOptions options;
  options.port = 0;
  return options;
}

// Four chunked uploads of 100 MiB each.
void BM_ChunkedUploads(benchmark::State& state) {
  test::CapturingLogSink log;
  for (auto _ : state) {
    devserver::CloudBackend backend(CloudOptions());
    backend.Start();
    const double before = RssMiB();
    ResetPeak();
    // The size line is hexadecimal: 100000 means 0x100000 bytes, or 1 MiB of data. With the size
    // line (8 bytes) and the line end (2 bytes) a chunk is 1048586 bytes.
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
    std::size_t accepted = 0;
    for (int upload = 0; upload < 4; ++upload) {
      test::RawSocket socket(backend.Port());
      socket.Send("POST /cloud/v1/functions/cl_getInitData HTTP/1.1\r\nHost: x\r\nX-Cloud-Env: quibbo-dev\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n");
      // The closing zero-length chunk is not sent, so the request stays incomplete however many
      // chunks are taken. A failed Send ends the upload early.
      for (int i = 0; i < 100 && socket.Send(chunk); ++i) accepted += chunk.size();
      socket.ReadToClose(5);
    }
    state.counters["body_bytes_the_server_took_MiB"] = static_cast<double>(accepted) / (1 << 20);
    state.counters["peak_growth_MiB"] = PeakMiB() - before;
  }
}
BENCHMARK(BM_ChunkedUploads)->Iterations(1)->Unit(benchmark::kMillisecond);

// A request while 200 connections send their request heads one line every two seconds.
void BM_RequestWhileSlowHeadsHangOn(benchmark::State& state) {
  test::CapturingLogSink log;
  for (auto _ : state) {
    devserver::CloudBackend backend(CloudOptions());
    backend.Start();
    std::vector<std::unique_ptr<test::RawSocket>> slow;
    for (int i = 0; i < 200; ++i) {
      slow.push_back(std::make_unique<test::RawSocket>(backend.Port()));
      // Only the request line goes out, without the blank line that ends a head, so each of these
      // requests stays unfinished.
      slow.back()->Send("GET /cloud/v1/user HTTP/1.1\r\n");
    }
    const auto start = Clock::now();
    test::RawSocket good(backend.Port());
    good.Send("GET /cloud/v1/user HTTP/1.1\r\nHost: x\r\nX-Cloud-Env: quibbo-dev\r\n\r\n");
    const std::string answer = good.ReadToClose(10);
    // The request carries no sign-in, so 401 is the answer that counts as served; an empty answer
    // gives 0.
    state.counters["served"] = answer.starts_with("HTTP/1.1 401") ? 1 : 0;
    state.counters["latency_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_RequestWhileSlowHeadsHangOn)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1000 connections that never send their approval.
void BM_UnapprovedConnections(benchmark::State& state) {
  test::CapturingLogSink log;
  for (auto _ : state) {
    devserver::RoomServer server(RoomOptions(), test::FakeVerifier);
    server.Start();
    const double before = RssMiB();
    std::vector<std::unique_ptr<test::RawSocket>> idle;
    for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<test::RawSocket>(server.Port()));
    // A connect can succeed from the listen queue before the server has accepted it, so the pause
    // lets the server catch up before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t held = server.ConnectionCount();
    state.counters["connections_held"] = static_cast<double>(held);
    state.counters["rss_growth_KiB_per_held"] = held ? (RssMiB() - before) * 1024 / static_cast<double>(held) : 0;
  }
}
BENCHMARK(BM_UnapprovedConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

// One connection waiting while the process has no descriptor left, for one second.
void BM_OutOfDescriptors(benchmark::State& state) {
  for (auto _ : state) {
    test::CapturingLogSink log;
    devserver::RoomServer server(RoomOptions(), test::FakeVerifier);
    server.Start();
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // dup takes the lowest free number, so all the numbers below probe are in use, and closing it
    // again leaves that one free.
    const int probe = ::dup(0);
    ::close(probe);
    rlimit tight = saved;
    // The limit is one above the highest number allowed: if probe is 9 it becomes 10, and 9 is the
    // only descriptor left. The peer's socket takes it, so the server, in the same process, has
    // none for accepting the connection.
    tight.rlim_cur = static_cast<rlim_t>(probe) + 1;
    setrlimit(RLIMIT_NOFILE, &tight);
    const std::size_t linesBefore = log.Entries().size();
    const double cpuBefore = CpuSeconds();
    {
      test::RawSocket peer(server.Port());
      std::this_thread::sleep_for(std::chrono::seconds(1));
      state.counters["cpu_seconds"] = CpuSeconds() - cpuBefore;
      state.counters["log_lines"] = static_cast<double>(log.Entries().size() - linesBefore);
    }
    // The limit holds for the whole process, so it is restored for whatever runs next, after the
    // block above has closed the peer.
    setrlimit(RLIMIT_NOFILE, &saved);
  }
}
BENCHMARK(BM_OutOfDescriptors)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
