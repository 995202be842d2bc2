// The room-server client's connection handling against a recording peer on loopback: the approval and the
// heartbeat of each new connection, and the question whether the player still holds a seat.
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
// the newest connection. Once answering, it answers as the room server does, in order: every heartbeat, and
// "GCS" with a game-state record while the player is seated (a seatless player's game command is dropped).
// Holding, it keeps its answers until Release().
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
    auto frame = std::make_shared<std::vector<std::uint8_t>>(Frame(id, text));
    asio::post(io_, [this, frame] {
      asio::async_write(connections_.back()->socket, asio::buffer(*frame), [frame](std::error_code, std::size_t) {});
    });
  }
  void Answer(bool seated, bool holding) {
    std::lock_guard lock(mutex_);
    answering_ = true;
    seated_ = seated;
    holding_ = holding;
  }
  // Writes the first `count` held answers of the newest connection.
  void Release(std::size_t count) {
    asio::post(io_, [this, count] {
      std::lock_guard lock(mutex_);
      Write(*connections_.back(), count);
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
    std::vector<std::vector<std::uint8_t>> answers; // not yet written
  };
  static std::vector<std::uint8_t> Frame(MsgId id, std::string_view text) {
    std::vector<std::uint8_t> frame(8 + text.size());
    WriteUInt32Le(frame.data(), static_cast<std::uint32_t>(text.size()));
    WriteUInt32Le(frame.data() + 4, static_cast<std::uint32_t>(id));
    std::copy(text.begin(), text.end(), frame.begin() + 8);
    return frame;
  }
  // Under the lock, on the peer's thread.
  void AnswerFrame(Peer& peer, std::uint32_t id, std::string_view text) {
    if (!answering_) return;
    if (id == static_cast<std::uint32_t>(MsgId::C2S_HB)) peer.answers.push_back(Frame(MsgId::S2C_HB, ""));
    if (id == static_cast<std::uint32_t>(MsgId::C2S_GameMsg) && seated_ && text.find("\"GCS\"") != text.npos)
      peer.answers.push_back(Frame(MsgId::S2C_GameMsg, R"({"Version":11,"Stage":0})"));
  }
  // A blocking write on the peer's thread keeps the answers in order.
  void Write(Peer& peer, std::size_t count) {
    count = std::min(count, peer.answers.size());
    for (std::size_t i = 0; i < count; ++i) {
      asio::error_code ignored;
      asio::write(peer.socket, asio::buffer(peer.answers[i]), ignored);
    }
    peer.answers.erase(peer.answers.begin(), peer.answers.begin() + static_cast<std::ptrdiff_t>(count));
  }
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
        const auto id = static_cast<std::uint32_t>(ReadInt32Le(peer->bytes.data() + 4));
        peer->ids.push_back(id);
        AnswerFrame(*peer, id, std::string_view(reinterpret_cast<const char*>(peer->bytes.data()) + 8, length));
        peer->bytes.erase(peer->bytes.begin(), peer->bytes.begin() + 8 + length);
      }
      if (!holding_) Write(*peer, peer->answers.size());
      Read(peer);
    });
  }

  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Peer>> connections_;
  bool answering_ = false;
  bool seated_ = false;
  bool holding_ = false;
  std::thread thread_;
};

constexpr std::string_view kJoin =
    R"({"JoinPlayerId":"zelt-me","RoomInfo":{"RoomId":"4321","Type":"11;jielong","MaxPlayers":8,)"
    R"("Owner":"zelt-me","Players":{"zelt-me":{"PlayerId":"zelt-me","NetState":1}}}})";

class NetClientConnectionTest : public test::RoomClientFixture {
protected:
  static constexpr std::uint32_t kApproval = static_cast<std::uint32_t>(MsgId::C2S_Approval);
  static constexpr std::uint32_t kHeartbeat = static_cast<std::uint32_t>(MsgId::C2S_HB);

  // Connects and lets the peer seat the player in room 4321.
  void JoinRoom() {
    ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", peer.Port()));
    ASSERT_TRUE(driver.PollUntil([&] { return !peer.Ids(0).empty(); }));
    peer.SendOnNewest(MsgId::S2C_JoinRoom, std::string(kJoin));
    ASSERT_TRUE(driver.PollUntil([&] { return NetworkManager::roomV3 != nullptr; }));
  }
  std::size_t HeartbeatsReceived() {
    const auto ids = peer.Ids(0);
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), kHeartbeat));
  }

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
  peer.SendOnNewest(MsgId::S2C_JoinRoom, std::string(kJoin));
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

using Presence = NetworkManager::RoomPresence;

struct SeatCase {
  const char* name;
  bool seated;
  bool earlierHeartbeatInFlight; // a heartbeat's answer is still on its way when the question is asked
  Presence expected;
};

class SeatQuestion : public NetClientConnectionTest, public testing::WithParamInterface<SeatCase> {
protected:
  std::optional<Presence> answer;
  void Ask() {
    Run(NetworkManager::AskStillInRoom([this](Presence p) { answer = p; }));
  }
};

// The server answers in order: the room's game state ahead of the heartbeat behind the question means a seat; the
// heartbeat's answer first means none. An earlier heartbeat's answer is not taken for the question's own.
TEST_P(SeatQuestion, TheServersAnswerOrderTellsWhetherThePlayerStillHoldsASeat) {
  const SeatCase& row = GetParam();
  peer.Answer(row.seated, row.earlierHeartbeatInFlight);
  ASSERT_NO_FATAL_FAILURE(JoinRoom());
  std::size_t heldBeforeQuestion = 0;
  if (row.earlierHeartbeatInFlight) {
    Advance(NetClient::HeartbeatInterval + 1);
    ASSERT_TRUE(driver.PollUntil([&] { return HeartbeatsReceived() == 1; }));
    heldBeforeQuestion = 1;
  }
  Ask();
  ASSERT_TRUE(driver.PollUntil([&] { return HeartbeatsReceived() == heldBeforeQuestion + 1; }));
  if (row.earlierHeartbeatInFlight) {
    peer.Release(1); // the earlier heartbeat's answer alone
    ASSERT_TRUE(driver.PollUntil([&] { return client->HeartbeatsAnswered() == 1; }));
    driver.Step(2);
    EXPECT_FALSE(answer.has_value());
    peer.Release(2);
  }
  ASSERT_TRUE(driver.PollUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, row.expected);
  EXPECT_TRUE(client->socketClient->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeatQuestion,
    testing::Values(SeatCase{"Seated", true, false, Presence::StillIn}, SeatCase{"Seatless", false, false, Presence::NotIn},
                    SeatCase{"SeatedBehindAnEarlierHeartbeat", true, true, Presence::StillIn},
                    SeatCase{"SeatlessBehindAnEarlierHeartbeat", false, true, Presence::NotIn}),
    [](const testing::TestParamInfo<SeatCase>& param_info) { return std::string(param_info.param.name); });

// A server that answers nothing leaves the player in the room: the heartbeat time-out and the reconnect path
// decide, not the question.
TEST_F(NetClientConnectionTest, NoAnswerToTheSeatQuestionWithinTheHeartbeatTimeOutKeepsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(JoinRoom());
  std::optional<Presence> answer;
  Run(NetworkManager::AskStillInRoom([&](Presence p) { answer = p; }));
  Advance(NetClient::HeartbeatTimeout - 1);
  EXPECT_FALSE(answer.has_value());
  Advance(2);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, Presence::NoAnswer);
}

} // namespace
} // namespace qb
