// The room-server client's connection handling against a recording peer on loopback: the approval and the
// heartbeat of each new connection.
#include "room/FrameCutter.h"
#include "room/LocalServerConfig.h"
#include "tests/room/RoomClientFixture.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <mutex>

namespace qb {
namespace {

using asio::ip::tcp;

// A room-server stand-in that records the message ids each connection sends, in order, and can send a frame on
// the newest connection.
class RecordingPeer {
public:
  RecordingPeer() {
    acceptor_.open(tcp::v4());
    acceptor_.bind({asio::ip::address_v4::loopback(), 0});
    acceptor_.listen();
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RecordingPeer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

  // The ids received on connection `n` (0 for the first), and whether the client closed it.
  std::vector<std::uint32_t> Ids(std::size_t n) {
    std::lock_guard lock(mutex_);
    return n < connections_.size() ? connections_[n]->ids : std::vector<std::uint32_t>{};
  }
  bool Closed(std::size_t n) {
    std::lock_guard lock(mutex_);
    return n < connections_.size() && connections_[n]->closed;
  }
  void SendOnNewest(MsgId id, const std::string& text) {
    auto frame = std::make_shared<std::vector<std::uint8_t>>(8 + text.size());
    WriteUInt32Le(frame->data(), static_cast<std::uint32_t>(text.size()));
    WriteUInt32Le(frame->data() + 4, static_cast<std::uint32_t>(id));
    std::copy(text.begin(), text.end(), frame->begin() + 8);
    asio::post(io_, [this, frame] {
      asio::async_write(connections_.back()->socket, asio::buffer(*frame), [frame](std::error_code, std::size_t) {});
    });
  }

private:
  struct Peer {
    explicit Peer(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> buffer{};
    std::vector<std::uint32_t> ids;
    bool closed = false;
  };
  void Accept() {
    acceptor_.async_accept([this](std::error_code ec, tcp::socket socket) {
      if (ec) return;
      auto peer = std::make_shared<Peer>(std::move(socket));
      {
        std::lock_guard lock(mutex_);
        connections_.push_back(peer);
      }
      Read(peer);
      Accept();
    });
  }
  void Read(const std::shared_ptr<Peer>& peer) {
    peer->socket.async_read_some(asio::buffer(peer->buffer), [this, peer](std::error_code ec, std::size_t n) {
      std::lock_guard lock(mutex_);
      if (ec) {
        peer->closed = true;
        return;
      }
      peer->bytes.insert(peer->bytes.end(), peer->buffer.begin(), peer->buffer.begin() + n);
      while (peer->bytes.size() >= 8) {
        const std::uint32_t length = static_cast<std::uint32_t>(ReadInt32Le(peer->bytes.data()));
        if (peer->bytes.size() < 8 + length) break;
        peer->ids.push_back(static_cast<std::uint32_t>(ReadInt32Le(peer->bytes.data() + 4)));
        peer->bytes.erase(peer->bytes.begin(), peer->bytes.begin() + 8 + length);
      }
      Read(peer);
    });
  }

  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Peer>> connections_;
  std::thread thread_;
};

class NetClientConnectionTest : public test::RoomClientFixture {
protected:
  static constexpr std::uint32_t kApproval = static_cast<std::uint32_t>(MsgId::C2S_Approval);
  static constexpr std::uint32_t kHeartbeat = static_cast<std::uint32_t>(MsgId::C2S_HB);
  RecordingPeer peer;
};

// The second connection comes up while the client dispatches a message of the first, after it looked for
// connection events: the heartbeat clocks are the old connection's, long stale.
TEST_F(NetClientConnectionTest, AConnectionThatComesUpBeforeItsEventIsHandledGetsOneApprovalFirstAndStays) {
  ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", peer.Port()));
  ASSERT_TRUE(driver.PollUntil([&] { return !peer.Ids(0).empty(); }));
  bool reconnected = false;
  Connection onJoin = NetworkManager::onJoinRoom.Connect([&](const JoinRoomEvent&) {
    if (reconnected) return;
    reconnected = true;
    client->ActiveClose();
    client->LastRecvHBDate = client->LastSendHBDate = NetClient::Now() - 2 * NetClient::HeartbeatTimeout;
    ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", peer.Port()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!client->socketClient->IsConnected() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    ASSERT_TRUE(client->socketClient->IsConnected());
  });
  peer.SendOnNewest(MsgId::S2C_JoinRoom,
                    R"({"JoinPlayerId":"zelt-me","RoomInfo":{"RoomId":"4321","Type":"11;jielong","MaxPlayers":8,)"
                    R"("Owner":"zelt-me","Players":{"zelt-me":{"PlayerId":"zelt-me","NetState":1}}}})");
  ASSERT_TRUE(driver.PollUntil([&] { return reconnected; }));
  // Past one heartbeat interval: everything sent before that heartbeat has arrived once it has.
  Advance(NetClient::HeartbeatInterval + 1);
  ASSERT_TRUE(driver.PollUntil([&] {
    const auto ids = peer.Ids(1);
    return std::find(ids.begin(), ids.end(), kHeartbeat) != ids.end();
  })) << "no heartbeat on the new connection";
  const auto ids = peer.Ids(1);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), kApproval);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kApproval), 1);
  EXPECT_TRUE(client->socketClient->IsConnected());
  EXPECT_FALSE(peer.Closed(1));
  EXPECT_FALSE(client->IsReconnecting());
}

TEST_F(NetClientConnectionTest, ARefusedAddressLeavesTheLiveConnectionAlone) {
  ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", peer.Port()));
  ASSERT_TRUE(driver.PollUntil([&] { return !peer.Ids(0).empty(); }));
  ASSERT_FALSE(LocalServerConfig::Instance);
  EXPECT_TRUE(client->Connect2RoomServer("", 0)); // no development server configured
  EXPECT_TRUE(client->Connect2RoomServer("127.0.0.1", 70000));
  EXPECT_TRUE(client->Connect2RoomServer("127.0.0.1", -1));
  driver.Step(3);
  EXPECT_TRUE(client->socketClient->IsConnected());
  EXPECT_FALSE(peer.Closed(0));
  EXPECT_EQ(client->cachePort, peer.Port()); // the live connection's address is kept for reconnecting
}

} // namespace
} // namespace qb
