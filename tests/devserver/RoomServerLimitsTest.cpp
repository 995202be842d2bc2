// The local room server against careless and hostile peers over loopback: bounded write queues and unapproved
// connections, a failing approval check, the file-descriptor limit, recorded game commands, and client text in
// the log.
#include "devserver/room/RoomServer.h"
#include "room/wire/FrameBytes.h"
#include "tests/room/RoomTestPeer.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace qb {
namespace {

using devserver::RoomServer;
using devserver::RoomServerOptions;
using test::RawSocket;
using test::RoomTestPeer;

// Polls `condition` for at most `seconds` of wall time (a bound, not a timing).
template <class F> bool Within(double seconds, F condition) {
  // The condition is tested before the clock, so it runs at least once even with a bound of zero,
  // and false comes back only when a test has failed and the deadline has then passed. The loop
  // yields instead of sleeping, so the condition is called very often and has to be cheap and
  // repeatable.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Port 0 lets the system choose a free port, which the tests read back with Port(). The bounds are
// small so that a test can reach them: 256 KiB holds four records of about 60,000 bytes but not
// five.
RoomServerOptions Options() {
  RoomServerOptions options;
  options.port = 0;
  options.maxQueuedBytes = 256 * 1024;
  options.maxUnapproved = 4;
  options.approvalTimeout = std::chrono::milliseconds(300);
  return options;
}

// The server is a local of each test and so is destroyed before the fixture's sink. Inside the
// class, `log::` still means the namespace although a member is called `log`, because a name
// before `::` is never looked up as a variable.
class RoomServerLimitsTest : public ::testing::Test {
protected:
  RoomServerLimitsTest() { log::SetStderrEnabled(false); }
  ~RoomServerLimitsTest() override { log::SetStderrEnabled(true); }
  test::CapturingLogSink log;
};

TEST_F(RoomServerLimitsTest, APeerThatStopsReadingIsClosedOnceItsQueuePassesTheBound) {
  RoomServer server(Options(), test::FakeVerifier);
  server.Start();
  RawSocket lazy(server.Port());
  ASSERT_TRUE(lazy.Send(test::ApprovalFrame("lazy")));
  // The seat has to exist before the next line dereferences the room. From here on `lazy` never
  // reads, so what the server sends piles up in the socket buffers first and then in the server's
  // own queue.
  ASSERT_TRUE(Within(5, [&] { return server.RoomOfPlayer("zelt-lazy").has_value(); }));
  const std::string room = server.RoomOfPlayer("zelt-lazy")->id;
  // About 60,020 bytes, still small enough for one frame. 400 pushes come to some 24 MB, against a
  // bound of 256 KiB, and the loop ends early once the server has dropped the connection.
  const std::string record = "{\"Stage\":1,\"pad\":\"" + std::string(60000, 'x') + "\"}";
  // Far more than the socket buffers hold: without a bound the server would queue all of it.
  for (int i = 0; i < 400 && server.ConnectionCount() > 0; ++i) server.PushGameState(room, record);
  EXPECT_TRUE(Within(5, [&] { return server.ConnectionCount() == 0; }));
  EXPECT_TRUE(log.Contains("is not reading", LogLevel::Warning));
  // Closing the connection does not remove the player: the room and the seat stay, and only the
  // online flag falls.
  EXPECT_FALSE(server.RoomOfPlayer("zelt-lazy")->players.at(0).online);
}

TEST_F(RoomServerLimitsTest, UnapprovedConnectionsAreCappedAndTimedOut) {
  RoomServerOptions options = Options();
  // Longer than the 300 ms of Options(), so that the four connections within the cap are still
  // waiting when they are counted below. If they timed out during the first check, more than six
  // sockets could be closed and the exact comparison would miss.
  options.approvalTimeout = std::chrono::seconds(2);
  RoomServer server(options, test::FakeVerifier);
  server.Start();
  std::vector<std::unique_ptr<RawSocket>> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<RawSocket>(server.Port()));
  ASSERT_TRUE(Within(5, [&] {
    // Each poll reads from the socket first, since a close by the server is noticed only by
    // reading. Ten connections less a cap of four leaves six closed.
    return std::count_if(idle.begin(), idle.end(), [](auto& s) {
             s->ReadToClose(0);
             return s->Closed();
           }) == 6;
  })) << "the connections past the cap are closed at once";
  EXPECT_EQ(server.ConnectionCount(), 4u);
  EXPECT_TRUE(Within(5, [&] { return server.ConnectionCount() == 0; })) << "the others when their time is up";

  RoomTestPeer peer; // and a real player gets in afterwards
  ASSERT_TRUE(peer.Connect(server.Port()));
  peer.Approve("uuid-a", "token-uuid-a", "zelt-a", "a");
  EXPECT_TRUE(peer.WaitFor(MsgId::S2C_JoinRoom));
}

TEST_F(RoomServerLimitsTest, AFailingApprovalCheckRefusesThatApprovalAndTheServerGoesOn) {
  // Throws for a single player id and hands the others to the usual fake, so one server shows both
  // the failed check and a later approval that succeeds.
  RoomServer server(Options(), [](std::string_view playerId, std::string_view token) -> std::optional<std::string> {
    if (playerId == "uuid-bad") throw std::runtime_error("sqlite step: disk I/O error");
    return test::FakeVerifier(playerId, token);
  });
  server.Start();
  RawSocket bad(server.Port());
  ASSERT_TRUE(bad.Send(test::ApprovalFrame("bad")));
  bad.ReadToClose();
  EXPECT_TRUE(bad.Closed());
  // Asked once, without polling, so the error has to be in the log before the peer sees its
  // connection close.
  EXPECT_TRUE(log.Contains("could not be checked", LogLevel::Error));
  RoomTestPeer good;
  ASSERT_TRUE(good.Connect(server.Port()));
  good.Approve("uuid-good", "token-uuid-good", "zelt-good", "good");
  EXPECT_TRUE(good.WaitFor(MsgId::S2C_JoinRoom));
}

TEST_F(RoomServerLimitsTest, OutOfDescriptorsTheAcceptLoopWaitsAndLogsOnce) {
  RoomServer server(Options(), test::FakeVerifier);
  server.Start();
  {
    // One connection first, so that the accept path has run before descriptors run short (the sanitizers'
    // runtime checks of a first run need descriptors of their own).
    RawSocket warm(server.Port());
    ASSERT_TRUE(Within(5, [&] { return server.ConnectionCount() == 1; }));
  }
  // The server's end of the warm-up connection must be closed before the descriptors are counted.
  // If it were released later, a descriptor would come free below the limit and the accept could
  // succeed.
  ASSERT_TRUE(Within(5, [&] { return server.ConnectionCount() == 0; }));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Leave exactly one descriptor free: the peer's socket takes it, the server's accept finds none.
  int probe = ::dup(0);
  ASSERT_GE(probe, 0);
  ::close(probe);
  rlimit tight = saved;
  // dup returns the lowest free number, so the numbers below `probe` are taken. The limit is one
  // more than the highest number allowed: with probe 9 it is 10, and 9 is the only one left. Only
  // the soft limit is lowered, which lets the process raise it again.
  tight.rlim_cur = static_cast<rlim_t>(probe) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto peer = std::make_unique<RawSocket>(server.Port());
  // The connect succeeds although the server cannot accept, because the system completes the
  // handshake for a listening socket by itself. The result is only stored here: a failed ASSERT
  // would leave the test at once, with the tight limit still in force for the rest of the process.
  const bool connected = peer->Connected();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300); // a few retries
  // Used as a plain wait: the condition turns true after 300 ms, well within the bound of one
  // second, and the result is not needed.
  Within(1, [&] { return std::chrono::steady_clock::now() > until; });
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(connected);
  std::size_t lines = 0;
  // The comparison adds 1 for an entry that starts with the server's prefix and is at least a
  // warning, and 0 otherwise.
  for (const auto& entry : log.Entries()) lines += entry.message.find("room server: ") == 0 && entry.level >= LogLevel::Warning;
  EXPECT_EQ(lines, 1u) << "one line, not one per retry";
  EXPECT_TRUE(log.Contains("out of file descriptors", LogLevel::Error));
  EXPECT_TRUE(Within(5, [&] { return server.ConnectionCount() == 1; })) << "accepted once descriptors are back";
}

TEST_F(RoomServerLimitsTest, GameCommandsAreKeptOnlyWhenRecordingAndOnlyTheLatest) {
  RoomServer server(Options(), test::FakeVerifier);
  server.Start();
  RoomTestPeer peer;
  ASSERT_TRUE(peer.Connect(server.Port()));
  peer.Approve("uuid-a", "token-uuid-a", "zelt-a", "a");
  ASSERT_TRUE(peer.WaitFor(MsgId::S2C_JoinRoom));
  // Each command is followed by a heartbeat, whose answer shows that the command before it has
  // been handled.
  const auto send = [&](int index) {
    peer.Send(MsgId::C2S_GameMsg, "{\"cmd\":\"CW\",\"index\":" + std::to_string(index) + "}");
    peer.Send(MsgId::C2S_HB, "");
  };
  send(0);
  ASSERT_TRUE(peer.WaitFor(MsgId::S2C_HB)); // handled in order: the command came before
  EXPECT_TRUE(server.GameCommands().empty()) << "nothing is kept unless a test asks";
  server.RecordGameCommands(2);
  for (int i = 1; i <= 3; ++i) send(i);
  // Of the commands sent, only the last has a 3 in its text, so finding it at the back means that
  // 1 and 2 were handled as well. With room for two, command 1 has been pushed out and 2 is the
  // oldest left.
  ASSERT_TRUE(Within(5, [&] { return !server.GameCommands().empty() && server.GameCommands().back().text.find("3") != std::string::npos; }));
  const auto kept = server.GameCommands();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].text, R"({"cmd":"CW","index":2})");
}

TEST_F(RoomServerLimitsTest, ARoomNobodyIsOnlineInClosesAfterItsTimeoutAndOnlyThen) {
  // Atomic, so the test can move the time while another thread reads it, and declared before the
  // server because the clock lambda refers to it.
  std::atomic<std::int64_t> now{1'800'000'000'000};
  RoomServerOptions options = Options();
  options.clock = [&] { return now.load(); };
  options.tickInterval = std::chrono::milliseconds(0); // ticks by hand
  RoomServer server(options, test::FakeVerifier);
  server.Start();
  // Sends the second player to a room of his own. If he shared a room with `a`, the player still
  // online would keep it open.
  server.ReserveSeat("zelt-b", "left-behind");
  RoomTestPeer a;
  ASSERT_TRUE(a.Connect(server.Port()));
  a.Approve("uuid-a", "token-uuid-a", "zelt-a", "a");
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_JoinRoom));
  {
    RawSocket b(server.Port());
    ASSERT_TRUE(b.Send(test::ApprovalFrame("b")));
    ASSERT_TRUE(Within(5, [&] { return server.FindRoom("left-behind").has_value(); }));
  }
  // The scope above closed b's socket without a leave message, so the seat stays and goes offline.
  // The clock must not move before the server has noticed this, since the timeout is measured from
  // there.
  ASSERT_TRUE(Within(5, [&] { return !server.FindRoom("left-behind")->players.at(0).online; }));
  // Exactly the timeout has now passed and the room must still be there; one unit more and the
  // next tick closes it. This pins the comparison to "longer than", not "at least".
  now += options.abandonedRoomTimeout.count();
  server.Tick();
  EXPECT_TRUE(server.FindRoom("left-behind")) << "kept for the whole timeout, for a rejoin";
  now += 1;
  server.Tick();
  EXPECT_FALSE(server.FindRoom("left-behind"));
  EXPECT_TRUE(server.RoomOfPlayer("zelt-a")) << "a room with a player online stays";
}

TEST_F(RoomServerLimitsTest, ClientTextInTheLogCannotForgeLinesOrEscapes) {
  RoomServer server(Options(), test::FakeVerifier);
  server.Start();
  RawSocket forger(server.Port());
  // The doubled backslashes put JSON escapes on the wire, so the line feed and the escape
  // character appear only once the server has decoded the name. The chat below takes the other way
  // in: a raw line feed in text that fails to parse.
  ASSERT_TRUE(forger.Send(test::ApprovalFrame("x\\n[error] forged\\u001b[31m")));
  ASSERT_TRUE(Within(5, [&] { return log.Contains("joined room"); }));
  ASSERT_TRUE(forger.Send(test::RoomFrame(MsgId::C2S_Chat, "{not json\n[error] forged")));
  ASSERT_TRUE(Within(5, [&] { return log.Contains("is not a JSON object"); }));
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.message.find('\n'), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find('\x1b'), std::string::npos) << entry.message;
  }
  // The control characters are written out as visible text: a line feed becomes the four
  // characters \x0a and an escape becomes \x1b, while the printable rest stays as it was.
  EXPECT_TRUE(log.Contains("zelt-x\\x0a[error] forged\\x1b[31m"));
}

} // namespace
} // namespace qb
