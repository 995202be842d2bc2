// The transport over loopback against a scripted peer: connection events, every failure path, the receive-error
// count, and the queues across closes.
#include "room/FrameCutter.h"
#include "room/SocketClient.h"
#include "tests/support/CapturingLogSink.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace qb {
namespace {

using asio::ip::tcp;

// A peer on 127.0.0.1 that accepts connections and either closes each at once or reads what arrives.
class ScriptedPeer {
public:
  explicit ScriptedPeer(bool closeAtOnce) : closeAtOnce_(closeAtOnce) {
    acceptor_.open(tcp::v4());
    // Port 0 lets the system pick a free port, which Port() then reports, so tests running side by
    // side don't collide.
    acceptor_.bind({asio::ip::address_v4::loopback(), 0});
    acceptor_.listen();
    // Queued before the thread starts: run() returns as soon as it has no work, so without a
    // waiting accept the thread would end at once.
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~ScriptedPeer() {
    // This makes run() return although an accept is still waiting; the join then ensures that no
    // handler is running when the members are destroyed.
    io_.stop();
    thread_.join();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  std::size_t BytesRead() const { return bytes_.load(); }

private:
  void Accept() {
    acceptor_.async_accept([this](std::error_code ec, tcp::socket socket) {
      if (ec) return;
      auto s = std::make_shared<tcp::socket>(std::move(socket));
      if (closeAtOnce_) {
        s->close();
      } else {
        Read(s);
      }
      Accept();
    });
  }
  void Read(std::shared_ptr<tcp::socket> s) {
    auto buffer = std::make_shared<std::array<char, 4096>>();
    // The handler holds the socket and the buffer, so both live while a read is pending. An error,
    // such as the client closing, ends the chain and releases them.
    s->async_read_some(asio::buffer(*buffer), [this, s, buffer](std::error_code ec, std::size_t n) {
      if (ec) return;
      bytes_ += n;
      Read(s);
    });
  }

  bool closeAtOnce_;
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  // Added to on the io thread and read on the test's thread, hence atomic.
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;
};

// Polls the transport's events for at most a few seconds of wall time (a bound, not a timing).
NetEvent NextEvent(SocketClient& socket) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (NetEvent e = socket.GetEvent(); e != NetEvent::None) return e;
    std::this_thread::yield();
  }
  // A timeout gives None, so a missing event fails the caller's comparison instead of hanging the
  // test.
  return NetEvent::None;
}

RawMessage MessageOf(std::uint32_t id, std::size_t payload) {
  // The first 4 bytes are the id. The length field is not part of a message; it is added when the
  // message is framed.
  RawMessage m(4 + payload, 'x');
  WriteUInt32Le(m.data(), id);
  return m;
}

TEST(SocketClientTest, APeerThatClosesGivesOneDisconnectAndTheSixthGivesTheRoomUp) {
  ScriptedPeer peer(true);
  SocketClient socket;
  for (int i = 1; i <= 6; ++i) {
    // Connect returns an error text or nothing, so a false value means the attempt was accepted;
    // its outcome arrives later as an event.
    ASSERT_FALSE(socket.Connect("127.0.0.1", peer.Port()));
    EXPECT_EQ(NextEvent(socket), NetEvent::OnConnect) << i;
    // A successful connect does not clear the error count: closes 1 to 5 each report a disconnect,
    // and the sixth reports giving up.
    EXPECT_EQ(NextEvent(socket), i <= 5 ? NetEvent::OnDisconnect : NetEvent::OnRecvFailedGiveUp) << i;
  }
  EXPECT_EQ(socket.GetEvent(), NetEvent::None); // no further receive, no second event
  socket.OnDisconnected(NetEvent::OnClientExit);
  socket.Reset();
  ASSERT_FALSE(socket.Connect("127.0.0.1", peer.Port()));
  // The exit event was queued before the reset and still comes out first, so Reset keeps waiting
  // events.
  EXPECT_EQ(NextEvent(socket), NetEvent::OnClientExit);
  EXPECT_EQ(NextEvent(socket), NetEvent::OnConnect);
  EXPECT_EQ(NextEvent(socket), NetEvent::OnDisconnect); // counting starts again after a reset
}

TEST(SocketClientTest, ConnectingToAClosedPortFails) {
  std::uint16_t port;
  {
    // Built only to obtain a port number; once the peer is destroyed, nothing of it listens there.
    ScriptedPeer gone(true);
    port = gone.Port();
  }
  SocketClient socket;
  ASSERT_FALSE(socket.Connect("127.0.0.1", port));
  EXPECT_EQ(NextEvent(socket), NetEvent::OnConnectFailed);
  EXPECT_FALSE(socket.HasSocket());
}

TEST(SocketClientTest, ConnectWhileConnectedFailsAndKeepsTheConnection) {
  test::CapturingLogSink log;
  ScriptedPeer peer(false);
  SocketClient socket;
  ASSERT_FALSE(socket.Connect("127.0.0.1", peer.Port()));
  ASSERT_EQ(NextEvent(socket), NetEvent::OnConnect);
  EXPECT_EQ(socket.Connect("127.0.0.1", peer.Port()), "Exception. the tcpClient has Connected.");
  EXPECT_TRUE(socket.IsConnected());
  EXPECT_TRUE(log.Contains("  Exception. the tcpClient has Connected.  ", LogLevel::Error));
}

TEST(SocketClientTest, QueuesSurviveAClosePacketsLeaveOnceConnectedAndOversizeIsRefused) {
  test::CapturingLogSink log;
  ScriptedPeer peer(false);
  SocketClient socket;
  EXPECT_FALSE(socket.Send(MessageOf(94, FramePacker::MaxSentPayload + 1)));
  EXPECT_TRUE(log.Contains("refused", LogLevel::Error));
  EXPECT_FALSE(socket.Send(RawMessage{1, 2})); // no id
  ASSERT_TRUE(socket.Send(MessageOf(60, 10)));
  ASSERT_TRUE(socket.PushInCache(MessageOf(94, 5)));
  socket.DoSend(); // no socket: the queue waits
  EXPECT_EQ(socket.SendQueue().size(), 1u);
  // SendFirst goes ahead of the waiting 60 and ApplyCache appends the cached 94, which gives the
  // order 1, 60, 94.
  ASSERT_TRUE(socket.SendFirst(MessageOf(1, 3)));
  socket.ApplyCache();
  ASSERT_EQ(socket.SendQueue().size(), 3u);
  // Byte 0 is the low byte of the little-endian id, which is enough to tell these ids apart
  // because they are below 256.
  EXPECT_EQ(socket.SendQueue()[0][0], 1);
  EXPECT_EQ(socket.SendQueue()[2][0], 94);
  EXPECT_EQ(socket.CacheQueueSize(), 0u);

  ASSERT_FALSE(socket.Connect("127.0.0.1", peer.Port()));
  ASSERT_EQ(NextEvent(socket), NetEvent::OnConnect);
  socket.DoSend();
  EXPECT_TRUE(socket.SendQueue().empty()); // one write took all three
  // Each frame has 8 header bytes, length and id, before its payload: 11 + 18 + 13 = 42. The
  // equality below also shows that the refused messages were not sent.
  const std::size_t expected = (8 + 3) + (8 + 10) + (8 + 5);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (peer.BytesRead() < expected && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(peer.BytesRead(), expected);

  socket.ClearSendQueue();
  socket.PushInCache(MessageOf(94, 1));
  socket.ClearCache();
  EXPECT_EQ(socket.CacheQueueSize(), 0u);
}

} // namespace
} // namespace qb
