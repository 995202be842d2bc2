// The game rounds inside the room server, against bare protocol peers over loopback, on a manual clock: ready
// messages start the game, every player gets records of their own and their own answer to "GCS", a lost
// connection is played for, and the chains stay with the room.
#include "devserver/game/RelayRooms.h"
#include "devserver/room/RoomServer.h"
#include "tests/room/RoomTestPeer.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <atomic>

namespace qb {
namespace {

using devserver::RoomServer;
using test::RoomTestPeer;

class RelayRoomsTest : public ::testing::Test {
protected:
  RelayRoomsTest() {
    devserver::RoomServerOptions options{"127.0.0.1", 0};
    options.clock = [this] { return now.load(); };
    server.emplace(options, test::FakeVerifier);
    devserver::GameTimes times;
    std::string error;
    EXPECT_TRUE(devserver::GameTimes::Parse("tick=2,choose=10,paint=10,answer=10,grace=1", times, error));
    game = std::make_shared<devserver::RelayRooms>(times, 5);
    server->SetGame(game);
    server->Start();
  }

  void JoinAll() {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string name(1, static_cast<char>('a' + i));
      ASSERT_TRUE(peers[i].Connect(server->Port()));
      peers[i].Approve("uuid-" + name, "token-uuid-" + name, "zelt-" + name, name);
      ASSERT_TRUE(peers[i].WaitFor(MsgId::S2C_JoinRoom)) << name;
    }
    roomId = server->RoomOfPlayer("zelt-a")->id;
  }

  std::size_t Records(const RoomTestPeer& peer) const {
    std::size_t n = 0;
    for (const auto& r : peer.received) n += r.id == static_cast<std::uint32_t>(MsgId::S2C_GameMsg);
    return n;
  }
  // The peer's newest game-state record once it has more than `count`; null when none came.
  json::Json RecordAfter(RoomTestPeer& peer, std::size_t count) {
    if (!peer.PollUntil([&] { return Records(peer) > count; })) return json::Json();
    for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it)
      if (it->id == static_cast<std::uint32_t>(MsgId::S2C_GameMsg)) return peer.Json(*it);
    return json::Json();
  }
  json::Json Ask(RoomTestPeer& peer) {
    const std::size_t before = Records(peer);
    peer.Send(MsgId::C2S_GameMsg, R"({"cmd":"GCS"})");
    return RecordAfter(peer, before);
  }
  void Advance(double seconds) {
    now += static_cast<std::int64_t>(seconds * 1000);
    server->Tick();
  }

  test::CapturingLogSink log;
  std::atomic<std::int64_t> now{1'800'000'000'000};
  std::optional<RoomServer> server;
  std::shared_ptr<devserver::RelayRooms> game;
  RoomTestPeer peers[4];
  std::string roomId;
};

TEST_F(RelayRoomsTest, ReadyPlayersGetRecordsOfTheirOwnAndALostConnectionIsPlayedFor) {
  JoinAll();
  const json::Json waiting = Ask(peers[0]);
  EXPECT_EQ(waiting["Stage"], 0);
  EXPECT_EQ(waiting["Version"], 11);
  EXPECT_EQ(waiting["CurrentServerUTC"], now.load());

  std::size_t counts[4];
  for (int i = 0; i < 4; ++i) counts[i] = Records(peers[i]);
  for (RoomTestPeer& p : peers) p.Send(MsgId::C2S_Ready, R"({"IsReady":true})");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RecordAfter(peers[i], counts[i])["Stage"], 1);
    counts[i] = Records(peers[i]);
  }
  Advance(2.1);
  std::vector<std::string> candidates;
  for (int i = 0; i < 4; ++i) {
    const json::Json choosing = RecordAfter(peers[i], counts[i]);
    ASSERT_EQ(choosing["Stage"], 2);
    ASSERT_EQ(choosing["Selection"].size(), 3u);
    candidates.push_back(choosing["Selection"][0]);
  }
  EXPECT_NE(candidates[0], candidates[1]) << "each player has candidates of their own";
  EXPECT_EQ(Ask(peers[1])["Selection"][0], candidates[1]) << "b's current stage is b's own record";

  // d's connection is lost: once the others have chosen the stage ends, with a word drawn for d.
  ASSERT_TRUE(server->DropPlayerConnection("zelt-d"));
  ASSERT_TRUE(peers[0].PollUntil([&] { return !server->FindRoom(roomId)->players[3].online; }));
  std::size_t before = Records(peers[0]);
  for (int i = 0; i < 3; ++i) peers[i].Send(MsgId::C2S_GameMsg, R"({"cmd":"CW","index":2})");
  const json::Json painting = RecordAfter(peers[0], before);
  EXPECT_EQ(painting["Stage"], 3);
  EXPECT_EQ(painting["PrevPlayerID"], "zelt-a");
  const auto snapshot = game->Inspect(roomId);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->stage, GameState::Painting);
  EXPECT_EQ(snapshot->players, (std::vector<std::string>{"zelt-a", "zelt-b", "zelt-c", "zelt-d"}));
  EXPECT_EQ(painting["Question"], snapshot->chains.at(0).candidates.at(2));
  EXPECT_EQ(snapshot->chains.at(3).steps.at(0).state, eConfirmState::ValueCopyOffLine);

  // A guess out of turn is refused and logged, and the stage goes on to its time.
  peers[1].Send(MsgId::C2S_GameMsg, R"({"cmd":"AS","round":1,"answer":"x"})");
  ASSERT_TRUE(peers[1].PollUntil([&] { return log.Contains("\"AS\" from \"zelt-b\" out of turn"); }));
  before = Records(peers[0]);
  Advance(11.1);
  EXPECT_EQ(RecordAfter(peers[0], before)["Stage"], 4);
  EXPECT_EQ(game->Inspect(roomId)->chains.at(0).steps.at(1).state, eConfirmState::NullOnLine);
}

TEST_F(RelayRoomsTest, TheGameOfAClosedRoomGoes) {
  JoinAll();
  Ask(peers[0]);
  ASSERT_TRUE(game->Inspect(roomId));
  for (RoomTestPeer& p : peers) p.Send(MsgId::C2S_LeaveRoom, "");
  ASSERT_TRUE(peers[0].PollUntil([&] { return !server->FindRoom(roomId); }));
  EXPECT_FALSE(game->Inspect(roomId));
}

} // namespace
} // namespace qb
