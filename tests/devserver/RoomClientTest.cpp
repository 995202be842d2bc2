// The room client end to end against the local room server over loopback: the client under test (engine on a
// manual clock, room-server client, network manager) and a bare protocol peer as the second player.
#include "devserver/room/RoomServer.h"
#include "room/FrameCutter.h"
#include "room/NetworkManager.h"
#include "room/UserSharedBooleanMask.h"
#include "tests/room/RoomClientFixture.h"
#include "tests/room/RoomTestPeer.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using devserver::RoomServer;

// Runs the server, the client and a bare peer in one process. The sockets are real but the
// client's timers follow the manual clock, so tests use Advance() for timeouts and PollUntil() for
// anything that has to cross the network. The vectors such as joins, changes and netStates collect
// the events the client raised.
class RoomClientTest : public test::RoomClientFixture {
protected:
  RoomClientTest()
      : server({"127.0.0.1", 0}, test::FakeVerifier) {
    server.Start();
    // Switches on the record that GameCommands() is read from in the reconnect test.
    server.RecordGameCommands(64);
  }

  bool InRoom() {
    std::shared_ptr<RoomRecord> room;
    return NetworkManager::TryGetCurrentRoom(room);
  }
  // Dereferences the current room without a check, so call it only while InRoom() holds. Copy what
  // has to outlive a leave or a rejoin, as the tests do with the id.
  RoomRecord& Room() { return *NetworkManager::roomV3->RoomInfo; }

  // Connects the client under test and waits until the server has seated it.
  void ConnectAndJoin() {
    ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", server.Port()));
    ASSERT_TRUE(driver.PollUntil([&] { return InRoom(); })) << "the client was not seated";
  }
  // All identities come from the name: "b" becomes "uuid-b", "token-uuid-b" and "zelt-b". The wait
  // covers only the peer's own join message; the client may hear of it later, so tests that need
  // both in the list poll for a size of 2. A failed ASSERT in here leaves this helper only, not
  // the calling test.
  void PeerJoins(test::RoomTestPeer& other, const std::string& name) {
    ASSERT_TRUE(other.Connect(server.Port()));
    other.Approve("uuid-" + name, "token-uuid-" + name, "zelt-" + name, name);
    ASSERT_TRUE(other.WaitFor(MsgId::S2C_JoinRoom));
  }
  // The peer has no loop of its own here. Its incoming data is read on each pass before the
  // condition is tested, otherwise a condition on the peer's messages could not come true while
  // the client's frames run.
  bool Pump(test::RoomTestPeer& other, const std::function<bool()>& condition) {
    return driver.PollUntil([&] {
      other.Pump();
      return condition();
    });
  }

  // Runs the client's frames and the peer until the peer has a message with `id` at or after `from`.
  std::optional<test::RoomTestPeer::Received> PeerGets(MsgId id, std::size_t from = 0) {
    if (!Pump(peer, [&] { return peer.Has(id, from); })) return std::nullopt;
    // The message has arrived by now, so this call only has to fetch it.
    return peer.WaitFor(id, from, 0);
  }

  // Members are destroyed in reverse order and before those of the base class: the peer goes
  // first, then the server, then the client's fixture.
  RoomServer server;
  test::RoomTestPeer peer;
};

TEST_F(RoomClientTest, ApprovalSeatsTheOwnerWhoInitialisesTheRoom) {
  ConnectAndJoin();
  EXPECT_EQ(Room().owner, "zelt-me");
  ASSERT_TRUE(driver.PollUntil([&] { return !Room().customProperties.empty(); })); // the server's answer to the settings
  auto room = server.RoomOfPlayer("zelt-me");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->maxPlayers, 8);
  EXPECT_EQ(room->customProperties, DrawGameRoomCustomProperties::GetDefault().ToText());
  EXPECT_EQ(NetClient::GetRejoinInfo(), fmt::format("{}|127.0.0.1|{}|11", room->id, server.Port()));
  EXPECT_EQ(room->players.at(0).name, "我");
}

TEST_F(RoomClientTest, TwoClientsMeetChatAndSeeEachOthersFlags) {
  ConnectAndJoin();
  PeerJoins(peer, "b");
  // The peer being seated does not yet mean that the client has heard of it, so the list is polled
  // before the join event is looked at.
  ASSERT_TRUE(Pump(peer, [&] { return Room().playerList.size() == 2; }));
  ASSERT_FALSE(joins.empty());
  EXPECT_EQ(joins.back().joinPlayerId, "zelt-b");

  UserSharedBooleanMask ready;
  ready.Set(UserSharedBooleanType::IsReady, true);
  Run(NetworkManager::ChangePlayerProperties(ready, false, nullptr, nullptr));
  NetworkManager::SendChat("大家好");
  ASSERT_TRUE(PeerGets(MsgId::S2C_OtherPlayerChat));
  // Setting IsReady alone makes the mask 1. The check reads the client's own entry, index 0, which
  // is in the list ahead of b because it joined first.
  ASSERT_TRUE(Pump(peer, [&] { return Room().playerList[0]->customPlayerStatus == 1; }));
  EXPECT_TRUE(NetworkManager::AmIOwner());
  EXPECT_TRUE(NetworkManager::IsOwnerReady());

  peer.Send(MsgId::C2S_Chat, R"({"ChatMsg":"你好"})");
  peer.Send(MsgId::C2S_ChangeCustomPlayerStatus, R"({"CustomPlayerStatus":1})");
  // The client's own ready change raises a flags event as well, so one entry would not prove that
  // b's change has come; two are needed.
  ASSERT_TRUE(Pump(peer, [&] { return !messages.empty() && flags.size() >= 2; }));
  EXPECT_EQ(messages[0].second.chatMessage, "你好");
  EXPECT_EQ(messages[0].first.sendPlayerId, "zelt-b");
  EXPECT_EQ(Room().playerList[1]->customPlayerStatus, 1u);

  peer.Send(MsgId::C2S_LeaveRoom, "");
  ASSERT_TRUE(Pump(peer, [&] { return !leaves.empty(); }));
  EXPECT_EQ(leaves[0].leavePlayerId, "zelt-b");
  EXPECT_EQ(Room().playerList.size(), 1u);
}

TEST_F(RoomClientTest, TheOwnerKicksAPlayer) {
  ConnectAndJoin();
  PeerJoins(peer, "b");
  ASSERT_TRUE(Pump(peer, [&] { return Room().playerList.size() == 2; }));
  bool done = false;
  // The kick is checked from three sides: the peer receives the removal message, the client raises
  // a removal event, and the success callback has run by then.
  Run(NetworkManager::KickOutRoom("zelt-b", nullptr, [&] { done = true; }));
  ASSERT_TRUE(PeerGets(MsgId::S2C_RemovePlayer));
  ASSERT_TRUE(Pump(peer, [&] { return !removals.empty(); }));
  EXPECT_TRUE(done);
  EXPECT_EQ(removals[0].removePlayerId, "zelt-b");
  EXPECT_EQ(Room().playerList.size(), 1u);
}

TEST_F(RoomClientTest, AKickedClientLeavesTheRoom) {
  // Ownership follows the order of joining, so the peer has to be seated before the client
  // connects.
  PeerJoins(peer, "o"); // the first player owns the room
  ConnectAndJoin();
  EXPECT_EQ(Room().owner, "zelt-o");
  EXPECT_FALSE(NetworkManager::AmIOwner());
  peer.Send(MsgId::C2S_RemovePlayer, R"({"PlayerId":"zelt-me"})");
  ASSERT_TRUE(Pump(peer, [&] { return !removals.empty(); }));
  EXPECT_FALSE(InRoom());
  // A kick also wipes the rejoin record and closes the socket, so the client has nothing left that
  // would lead it back into the room.
  EXPECT_EQ(NetClient::GetRejoinInfo(), "");
  EXPECT_FALSE(client->socketClient->HasSocket());
}

TEST_F(RoomClientTest, ALoneOwnerDismissesTheRoom) {
  ConnectAndJoin();
  // With nobody else in the room, the owner's leave comes back as a dismissal. The server must
  // have let go of the room too, which the last check asks it directly.
  Run(NetworkManager::LeaveRoom(nullptr, nullptr));
  ASSERT_TRUE(driver.PollUntil([&] { return !dismissals.empty(); }));
  EXPECT_FALSE(InRoom());
  EXPECT_FALSE(server.RoomOfPlayer("zelt-me"));
}

TEST_F(RoomClientTest, ASettingsChangeReachesEveryone) {
  ConnectAndJoin();
  PeerJoins(peer, "b");
  ASSERT_TRUE(Pump(peer, [&] { return Room().playerList.size() == 2; }));
  DrawGameRoomCustomProperties props = DrawGameRoomCustomProperties::GetDefault();
  props.paintTime = 90;
  // Marks the end of the peer's messages so far, so that an earlier room change is not taken for
  // the one this test causes.
  const std::size_t mark = peer.received.size();
  changes.clear();
  // One call both hands the room to b and sets paintTime to 90. The peer's message and the
  // client's own record are checked separately, since the client takes the new owner from the
  // server's answer and loses its owner rights with it.
  Run(NetworkManager::ChangeRoomProperties("", std::string("zelt-b"), std::nullopt, std::nullopt, props, false,
                                           nullptr, nullptr));
  auto seen = PeerGets(MsgId::S2C_OnChangeRoom, mark);
  ASSERT_TRUE(seen);
  EXPECT_EQ(peer.Json(*seen)["RoomInfo"]["Owner"], "zelt-b");
  ASSERT_TRUE(Pump(peer, [&] { return !changes.empty(); }));
  EXPECT_EQ(Room().owner, "zelt-b");
  EXPECT_EQ(DrawGameRoomCustomProperties::FromText(Room().customProperties).paintTime, 90);
  EXPECT_FALSE(NetworkManager::AmIOwner());
}

TEST_F(RoomClientTest, HeartbeatSilenceLeadsToThreeReconnectsAndThenGivingUp) {
  ConnectAndJoin();
  int failed = 0;
  // The handler captures a local by reference, so the subscription and the counter live side by
  // side until the test ends.
  auto subscription = client->OnConnectFailedEv.Connect([&] { ++failed; });
  server.SetAnswerHeartbeats(false);
  Advance(30);
  EXPECT_TRUE(InRoom()); // 30 s are not yet more than 30 s
  // Refusal is switched on while the clock still stands at the limit. The next half second makes
  // the silence 30.5 s, the client starts to reconnect, and by then no attempt can succeed.
  server.SetRefusingConnections(true);
  Advance(0.5);
  ASSERT_FALSE(netStates.empty());
  EXPECT_EQ(netStates.back().changePlayerId, "zelt-me");
  EXPECT_EQ(netStates.back().networkState, 0);
  // Each attempt starts 3 s after the last failure and uses up one try. The counter reads 1 after
  // the first refusal and 0 after the second; the third ends with the client out of the room,
  // which the second half of the condition accepts.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    Advance(3);
    EXPECT_TRUE(log.Contains(fmt::format("重新连接服务器 {}/3", attempt))) << attempt;
    // The refused connect comes back as a failure well within the attempt's 5 s.
    ASSERT_TRUE(driver.PollUntil([&] { return client->tryReconnectTimes == 2 - attempt || !InRoom(); })) << attempt;
  }
  EXPECT_FALSE(InRoom());
  EXPECT_TRUE(log.Contains("连接失败，房间可能已被销毁"));
  EXPECT_EQ(failed, 1);
  // Ten more seconds would be enough for further attempts, so an unchanged count shows that the
  // client has stopped and reports the failure just once.
  Advance(10);
  EXPECT_EQ(failed, 1);
}

TEST_F(RoomClientTest, AnAcceptedSecondAttemptSendsTheApprovalThenOneCurrentStagePerAttempt) {
  ConnectAndJoin();
  const std::string room = Room().id;
  // Refusal must be on before the connection is dropped, so that the first attempt is certain to
  // fail.
  server.SetRefusingConnections(true);
  ASSERT_TRUE(server.DropPlayerConnection("zelt-me"));
  ASSERT_TRUE(driver.PollUntil([&] { return client->IsReconnecting(); }));
  Advance(3); // attempt 1, refused
  ASSERT_TRUE(driver.PollUntil([&] { return client->tryReconnectTimes == 1; }));
  // The manual clock stands still between the two Advance() calls, so the second attempt cannot
  // start before the server accepts again.
  server.SetRefusingConnections(false);
  const std::size_t before = server.GameCommands().size();
  Advance(3); // attempt 2, accepted
  // Two commands are expected although one connection was accepted: the refused attempt adds its
  // "GCS" as well as the successful one. Counting from `before` leaves out any sent earlier.
  ASSERT_TRUE(driver.PollUntil([&] { return server.GameCommands().size() == before + 2; }));
  EXPECT_FALSE(client->IsReconnecting());
  EXPECT_EQ(server.GameCommands()[before].text, R"({"cmd":"GCS"})");
  EXPECT_EQ(server.GameCommands()[before + 1].text, R"({"cmd":"GCS"})");
  ASSERT_TRUE(driver.PollUntil([&] { return states.size() >= 2; })); // the server answers each with the current state
  EXPECT_EQ(Room().id, room);
}

TEST_F(RoomClientTest, AFrameDeliveredInPiecesArrivesOnceWhole) {
  ConnectAndJoin();
  // Quiet first: the server's answer to the owner's first settings must not fall between the pieces.
  ASSERT_TRUE(driver.PollUntil([&] { return !Room().customProperties.empty(); }));
  const std::string text = R"({"ChatMsg":"分片","SendPlayerId":"zelt-x"})";
  // A frame is an 8-byte header and the body: the body length, then the message id, both 32-bit
  // little-endian. The length counts the body alone, in bytes and not in characters, which matters
  // for the Chinese text.
  std::vector<std::uint8_t> frame(8 + text.size());
  WriteUInt32Le(frame.data(), static_cast<std::uint32_t>(text.size()));
  WriteUInt32Le(frame.data() + 4, 61);
  std::copy(text.begin(), text.end(), frame.begin() + 8);
  // The first piece is 3 bytes long and ends inside the length field, so the client cannot even
  // tell the frame's size from it and has to keep the bytes for the next read.
  ASSERT_TRUE(server.SendRawToPlayer("zelt-me", frame, {3, 6}));
  ASSERT_TRUE(driver.PollUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].second.chatMessage, "分片");
}

TEST_F(RoomClientTest, AFramingErrorClosesTheConnectionWithoutReconnecting) {
  ConnectAndJoin();
  std::vector<std::uint8_t> bad(8);
  // The header announces a body of 70000 bytes and none is sent. The client has to reject the
  // frame on the header alone; if it waited for the body, this test would time out.
  WriteUInt32Le(bad.data(), 70000);
  WriteUInt32Le(bad.data() + 4, 95);
  ASSERT_TRUE(server.SendRawToPlayer("zelt-me", bad));
  ASSERT_TRUE(driver.PollUntil([&] { return log.Contains("OnException"); }));
  EXPECT_TRUE(log.Contains("SplitPackets error."));
  EXPECT_FALSE(client->socketClient->HasSocket());
  // A broken stream differs from a lost connection: the client reports itself offline but does not
  // try to connect again.
  EXPECT_FALSE(client->IsReconnecting());
  ASSERT_FALSE(netStates.empty());
  EXPECT_EQ(netStates.back().networkState, 0);
}

TEST_F(RoomClientTest, ARejoinRecordLeadsBackToTheSameRoom) {
  ConnectAndJoin();
  const std::string room = Room().id;
  // As after a restart: the record is read, the room is torn down locally, and the client connects again.
  std::shared_ptr<RoomRecord> previous;
  std::string ip;
  std::int32_t port = 0;
  bool answered = false;
  // The answer comes through a callback in a later frame. `answered` is kept apart from `previous`
  // because a null room is also an answer.
  Run(NetworkManager::GetMyPreviousRoom([&](std::shared_ptr<RoomRecord> r, std::string i, std::int32_t p) {
    previous = std::move(r);
    ip = std::move(i);
    port = p;
    answered = true;
  }));
  ASSERT_TRUE(driver.PollUntil([&] { return answered; }));
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->id, room);
  // The local leave erases the rejoin record, so the address must already have been copied out.
  // The server still holds the seat, which is why the new connection ends up in a room with the
  // same id.
  NetworkManager::LeaveRoomV3();
  EXPECT_EQ(NetClient::GetRejoinInfo(), "");
  joins.clear();
  ASSERT_FALSE(client->Connect2RoomServer(ip, port));
  ASSERT_TRUE(driver.PollUntil([&] { return InRoom(); }));
  EXPECT_EQ(Room().id, room);
}

// The local room server answers the seat question as the client reads it: the game state ahead of the heartbeat.
TEST_F(RoomClientTest, TheSeatQuestionFindsTheSeat) {
  ConnectAndJoin();
  // Empty until the callback runs, which keeps "no answer yet" apart from every real answer.
  std::optional<NetworkManager::RoomPresence> answer;
  Run(NetworkManager::AskStillInRoom([&](NetworkManager::RoomPresence p) { answer = p; }));
  ASSERT_TRUE(driver.PollUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, NetworkManager::RoomPresence::StillIn);
}

} // namespace
} // namespace qb
