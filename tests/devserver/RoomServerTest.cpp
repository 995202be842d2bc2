// The local room server against bare protocol peers over loopback: approval, rooms, owner rights, relays,
// connection loss and return, game commands and states.
#include "devserver/room/RoomServer.h"
#include "platform/base64/Base64.h"
#include "tests/room/RoomTestPeer.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>

namespace qb {
namespace {

using devserver::RoomServer;
using test::RoomTestPeer;

// The avatar text of a room profile: the sex and the item of each of nine slots, little-endian int32 in Base64.
using Look = std::array<std::int32_t, 10>;

// Writes each value as four bytes, lowest first: 303 is 0x12F and becomes 2F 01 00 00. The cast to
// unsigned makes the shifts work on the bit pattern, for negative values too. Ten values give 40
// bytes, or 56 Base64 characters with padding.
std::string AvatarText(const Look& look) {
  std::vector<std::uint8_t> bytes;
  for (const std::int32_t v : look)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
  return base64::Encode(std::span<const std::uint8_t>(bytes));
}

// Members are destroyed in reverse order: the peers go first, then the server, and the log sink
// last, so that it also catches what the server logs on its way down.
class RoomServerTest : public ::testing::Test {
protected:
  RoomServerTest()
      : server({"127.0.0.1", 0}, test::FakeVerifier) {
    server.Start();
    // Recording is off until asked for, and it keeps only the latest commands up to this number.
    server.RecordGameCommands(64);
  }

  // Connects a peer and approves it as player `name` (cloud id "uuid-name", store id "zelt-name").
  void Join(RoomTestPeer& peer, const std::string& name, const std::string& roomId = "", const std::string& avatar = "") {
    // A failed ASSERT returns from Join only, not from the calling test, which then goes on with
    // an unseated peer. It also requires Join to return void.
    ASSERT_TRUE(peer.Connect(server.Port()));
    peer.Approve("uuid-" + name, "token-uuid-" + name, "zelt-" + name, name, roomId, avatar);
    ASSERT_TRUE(peer.WaitFor(MsgId::S2C_JoinRoom)) << name << " was not seated";
  }

  // Gives an empty string for a player without a room, which the kick test relies on.
  std::string RoomOf(const std::string& name) {
    auto room = server.RoomOfPlayer("zelt-" + name);
    return room ? room->id : std::string();
  }

  test::CapturingLogSink log;
  RoomServer server;
  RoomTestPeer a, b;
};

TEST_F(RoomServerTest, AWrongTokenIsRefusedAndTheConnectionClosed) {
  ASSERT_TRUE(a.Connect(server.Port()));
  a.Approve("uuid-a", "forged", "zelt-a", "a");
  // Waits for the disconnect first. Whatever the server sent before closing has arrived by then,
  // so the checks below can look at the received messages without polling.
  ASSERT_TRUE(a.PollUntil([&] { return !a.events.empty() && a.events.back() == NetEvent::OnDisconnect; }));
  EXPECT_FALSE(a.Has(MsgId::S2C_JoinRoom));
  EXPECT_TRUE(a.Has(MsgId::S2C_CommonNotice));
  EXPECT_FALSE(server.RoomOfPlayer("zelt-a"));
}

TEST_F(RoomServerTest, TwoPlayersMeetInSeatOrderWithTheFirstAsOwner) {
  Join(a, "a");
  // Join has already waited for this message. WaitFor without a mark also finds messages received
  // earlier, so the result can be dereferenced directly.
  const auto join = a.Json(*a.WaitFor(MsgId::S2C_JoinRoom));
  EXPECT_EQ(join["RoomInfo"]["Owner"], "zelt-a");
  EXPECT_EQ(join["RoomInfo"]["CustomProperties"], "");
  EXPECT_EQ(join["RoomInfo"]["Type"], "11;jielong");
  Join(b, "b");
  auto other = a.WaitFor(MsgId::S2C_OtherPlayerJoinRoom);
  ASSERT_TRUE(other);
  const auto players = a.Json(*other)["RoomInfo"]["Players"];
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players.begin().key(), "zelt-a");
  EXPECT_EQ(std::next(players.begin()).key(), "zelt-b");
  EXPECT_EQ(RoomOf("a"), RoomOf("b"));
}

TEST_F(RoomServerTest, OwnerOnlyOperationsAreRefusedForOthers) {
  Join(a, "a");
  Join(b, "b");
  // The news of b's arrival has to be in before the mark is taken. Arriving later, it would count
  // as a second message and break the exact count below.
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_OtherPlayerJoinRoom));
  const std::size_t mark = a.received.size();
  b.Send(MsgId::C2S_RemovePlayer, R"({"PlayerId":"zelt-a"})");
  b.Send(MsgId::C2S_ChangeRoomProperty, R"({"Owner":"zelt-b","CustomProperties":""})");
  b.Send(MsgId::C2S_DismissRoom, "");
  b.Send(MsgId::C2S_SyncOwnerTimer, R"({"OwnerTimer":3.5})");
  b.Send(MsgId::C2S_HB, ""); // the server works in order: its answer means the refused ones were handled
  ASSERT_TRUE(b.WaitFor(MsgId::S2C_HB));
  a.Send(MsgId::C2S_HB, ""); // and anything for `a` would have been queued ahead of this answer
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_HB, mark));
  // Exactly one message since the mark, the heartbeat answer: none of the four refused requests
  // reached `a` in any form.
  EXPECT_EQ(a.received.size(), mark + 1);
  auto room = server.RoomOfPlayer("zelt-a");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->owner, "zelt-a");
  EXPECT_EQ(room->players.size(), 2u);
}

TEST_F(RoomServerTest, TheOwnerKicksAndEveryoneIsTold) {
  Join(a, "a");
  Join(b, "b");
  a.Send(MsgId::C2S_RemovePlayer, R"({"PlayerId":"zelt-b"})");
  auto toB = b.WaitFor(MsgId::S2C_RemovePlayer);
  auto toA = a.WaitFor(MsgId::S2C_RemovePlayer);
  ASSERT_TRUE(toA && toB);
  EXPECT_EQ(a.Json(*toB)["RemovePlayerId"], "zelt-b");
  // The room sent with the notice already lacks the kicked player, leaving the owner as the only
  // one.
  EXPECT_EQ(a.Json(*toA)["RoomInfo"]["Players"].size(), 1u);
  EXPECT_EQ(RoomOf("b"), "");
}

TEST_F(RoomServerTest, SettingsFlagsChatAndTimerAreRelayed) {
  Join(a, "a");
  Join(b, "b");
  // CustomProperties is JSON text inside a JSON string and must come out unchanged. The private
  // flag shows up in the type, which goes from "11;jielong" to "11;jielong;p".
  a.Send(MsgId::C2S_InitRoomSetting,
         R"({"IsPrivate":true,"Password":0,"MaxPlayers":4,"CustomProperties":"{\"paintTime\":90}"})");
  auto changed = b.WaitFor(MsgId::S2C_OnChangeRoom);
  ASSERT_TRUE(changed);
  EXPECT_EQ(b.Json(*changed)["RoomInfo"]["CustomProperties"], R"({"paintTime":90})");
  EXPECT_EQ(b.Json(*changed)["RoomInfo"]["Type"], "11;jielong;p");
  EXPECT_EQ(b.Json(*changed)["RoomInfo"]["MaxPlayers"], 4);

  // The largest unsigned 64-bit value. It would not survive a detour through a double, which
  // rounds it up to 2^64, nor fit a signed integer, so it shows that the flags are relayed as
  // unsigned 64-bit.
  b.Send(MsgId::C2S_ChangeCustomPlayerStatus, R"({"CustomPlayerStatus":18446744073709551615})");
  auto flagsA = a.WaitFor(MsgId::S2C_OnChangeCustomPlayerStatus);
  auto flagsB = b.WaitFor(MsgId::S2C_OnChangeCustomPlayerStatus); // the sender hears its own flags too
  ASSERT_TRUE(flagsA && flagsB);
  EXPECT_EQ(a.Json(*flagsA)["CustomPlayerStatus"].get<std::uint64_t>(), 18446744073709551615ull);

  const std::size_t markA = a.received.size();
  a.Send(MsgId::C2S_Chat, R"({"ChatMsg":"你好"})");
  a.Send(MsgId::C2S_SyncOwnerTimer, R"({"OwnerTimer":7.5})");
  auto chat = b.WaitFor(MsgId::S2C_OtherPlayerChat);
  auto timer = b.WaitFor(MsgId::S2C_OtherPlayerSyncTimer);
  ASSERT_TRUE(chat && timer);
  EXPECT_EQ(b.Json(*chat)["ChatMsg"], "你好");
  EXPECT_EQ(b.Json(*chat)["SendPlayerId"], "zelt-a");
  EXPECT_EQ(b.Json(*timer)["OwnerTimer"], 7.5);
  // Chat and timer were sent before this heartbeat, so an echo of the chat would have to arrive
  // ahead of its answer.
  a.Send(MsgId::C2S_HB, "");
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_HB, markA));
  EXPECT_FALSE(a.Has(MsgId::S2C_OtherPlayerChat, markA)); // not echoed to the sender
}

TEST_F(RoomServerTest, ABannedPlayersChatIsRefusedAndHeIsToldTheEnd) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  // The lookup gives the end of a ban in seconds since the epoch. One ban runs for another hour,
  // the other ended ten seconds ago and no longer counts, although an entry for it still exists.
  std::map<std::string, std::int64_t> bans{{"zelt-a", now + 3600}, {"zelt-b", now - 10}};
  server.SetChatBanLookup([&bans](std::string_view id) { return bans[std::string(id)]; });
  Join(a, "a");
  Join(b, "b");
  const std::size_t markB = b.received.size();
  a.Send(MsgId::C2S_Chat, R"({"ChatMsg":"banned"})");
  auto told = a.WaitFor(MsgId::S2C_ChatForbidden);
  ASSERT_TRUE(told);
  // The refusal carries the time at which the ban ends, not the seconds that remain, although the
  // field is called Duration.
  EXPECT_EQ(a.Json(*told)["Duration"].get<std::int64_t>(), now + 3600);
  b.Send(MsgId::C2S_Chat, R"({"ChatMsg":"ended"})"); // a ban that has ended lets the line through
  auto chat = a.WaitFor(MsgId::S2C_OtherPlayerChat);
  ASSERT_TRUE(chat);
  EXPECT_EQ(a.Json(*chat)["ChatMsg"], "ended");
  // The banned line was handled before `a` got his refusal, so a copy for `b` would have been
  // queued ahead of this heartbeat's answer. b's own line is not echoed to him, so no chat at all
  // may follow the mark.
  b.Send(MsgId::C2S_HB, "");
  ASSERT_TRUE(b.WaitFor(MsgId::S2C_HB, markB));
  EXPECT_FALSE(b.Has(MsgId::S2C_OtherPlayerChat, markB)); // the banned line reached nobody
}

TEST_F(RoomServerTest, AnAvatarIsRelayedWearingOnlyTheItemsItsPlayerOwns) {
  // Stands in for the item store: one player owns two items, and asking for anyone else fails with
  // an exception, which the last part of the test needs.
  server.SetOwnedItemsLookup([](std::string_view id) {
    if (id == "zelt-a") return std::set<std::int32_t>{101, 303};
    throw std::runtime_error("store down");
  });
  const Look forged{1, 0, 101, 202, 0, 0, 0, 0, 303, 0}; // hair 101 and shoes 303 owned, head 202 not
  // What must be left of `forged`: the leading sex value stays, 101 and 303 stay in their slots,
  // and 202 becomes 0 without moving the others.
  const Look owned{1, 0, 101, 0, 0, 0, 0, 0, 303, 0};
  // A profile is JSON text held in a JSON string, so it is parsed a second time here. The plain
  // string from the server's room record can be passed too, as it converts to a JSON string.
  auto avatarOf = [](const json::Json& profileText) {
    const auto profile = json::Json::parse(profileText.get<std::string>());
    EXPECT_EQ(profile["c"], 100) << "the rest of the profile is kept";
    return profile["b"].get<std::string>();
  };

  Join(a, "a", "", AvatarText(forged)); // at the approval
  const auto join = a.Json(*a.WaitFor(MsgId::S2C_JoinRoom));
  EXPECT_EQ(avatarOf(join["RoomInfo"]["Players"]["zelt-a"]["CustomProfile"]), AvatarText(owned));
  Join(b, "b", RoomOf("a"));
  const std::size_t mark = b.received.size();
  // The second way in for an avatar: a profile change in a running room must be filtered just like
  // the profile sent with the approval.
  a.Send(MsgId::C2S_ChangePlayerProfile,
         json::Dump(json::Json{{"CustomProfile", json::Dump(json::Json{{"c", 100}, {"b", AvatarText(forged)}})}}));
  auto changed = b.WaitFor(MsgId::S2C_OnChangePlayerProfile, mark);
  ASSERT_TRUE(changed);
  EXPECT_EQ(avatarOf(b.Json(*changed)["CustomProfile"]), AvatarText(owned));
  EXPECT_EQ(avatarOf(server.FindRoom(RoomOf("a"))->players[0].customProfile), AvatarText(owned));

  // A player whose items cannot be read wears nothing; the profile change still goes through.
  const std::size_t markB = b.received.size();
  // The values not listed are 0, the sex among them, so once item 101 is taken away the expected
  // avatar is ten zeros.
  b.Send(MsgId::C2S_ChangePlayerProfile,
         json::Dump(json::Json{{"CustomProfile", json::Dump(json::Json{{"c", 100}, {"b", AvatarText({0, 0, 101})}})}}));
  changed = b.WaitFor(MsgId::S2C_OnChangePlayerProfile, markB); // every seat hears it, the sender too
  ASSERT_TRUE(changed);
  EXPECT_EQ(b.Json(*changed)["ChangePlayerId"], "zelt-b");
  EXPECT_EQ(avatarOf(b.Json(*changed)["CustomProfile"]), AvatarText({}));
}

TEST_F(RoomServerTest, ConnectionLossAndReturnAreAnnounced) {
  Join(a, "a");
  Join(b, "b");
  const std::string room = RoomOf("b");
  // Drops the connection without a leave message. The server therefore keeps b's seat and reports
  // a change of state, where a real leave would free the seat.
  b.socket.OnDisconnected(NetEvent::OnClientExit);
  auto offline = a.WaitFor(MsgId::S2C_OnChangePlayerNetState);
  ASSERT_TRUE(offline);
  EXPECT_EQ(a.Json(*offline)["PlayerId"], "zelt-b");
  EXPECT_EQ(a.Json(*offline)["NetState"], 0);

  RoomTestPeer back;
  // Taken before the return, so that the search below passes over the earlier offline message,
  // which has the same id.
  const std::size_t mark = a.received.size();
  Join(back, "b", room);
  auto online = a.WaitFor(MsgId::S2C_OnChangePlayerNetState, mark);
  ASSERT_TRUE(online);
  EXPECT_EQ(a.Json(*online)["NetState"], 1);
  EXPECT_FALSE(a.Has(MsgId::S2C_OtherPlayerJoinRoom, mark)); // a return, not a new player
  EXPECT_EQ(RoomOf("b"), room);
}

TEST_F(RoomServerTest, ARejoinWithoutARoomIdFindsTheSeat) {
  Join(a, "a");
  const std::string room = RoomOf("a");
  a.socket.OnDisconnected(NetEvent::OnClientExit);
  RoomTestPeer again;
  // The default room id is empty, so the server has to find the kept seat by the player's store id
  // instead of opening a new room.
  Join(again, "a"); // after a restart the client names no room
  EXPECT_EQ(again.Json(*again.WaitFor(MsgId::S2C_JoinRoom))["RoomInfo"]["RoomId"], room);
}

TEST_F(RoomServerTest, LeavingHandsTheRoomOnAndALoneOwnerDismisses) {
  Join(a, "a");
  Join(b, "b");
  a.Send(MsgId::C2S_LeaveRoom, "");
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_OnLeaveRoom));
  auto left = b.WaitFor(MsgId::S2C_OtherPlayerLeaveRoom);
  ASSERT_TRUE(left);
  // The room sent with the notice already names the new owner. This is what allows `b` to dismiss
  // it below, a request refused to anyone but the owner.
  EXPECT_EQ(b.Json(*left)["RoomInfo"]["Owner"], "zelt-b");
  const std::string room = RoomOf("b");
  b.Send(MsgId::C2S_DismissRoom, "");
  ASSERT_TRUE(b.WaitFor(MsgId::S2C_OnDismissRoom));
  EXPECT_FALSE(server.FindRoom(room));
}

TEST_F(RoomServerTest, GameCommandsAreRecordedAndStatesPushed) {
  Join(a, "a");
  Join(b, "b");
  a.Send(MsgId::C2S_GameMsg, R"({"cmd":"GCS"})");
  auto state = a.WaitFor(MsgId::S2C_GameMsg);
  ASSERT_TRUE(state);
  // No state has been pushed to this room yet, and the request is still answered, with stage 0.
  EXPECT_EQ(a.Json(*state)["Stage"], 0);
  a.Send(MsgId::C2S_GameMsg, R"({"cmd":"CW","index":2})");
  // The state request counts as a command too: it is entry 0, and the CW command is entry 1.
  ASSERT_TRUE(a.PollUntil([&] { return server.GameCommands().size() == 2; }));
  EXPECT_EQ(server.GameCommands()[1].text, R"({"cmd":"CW","index":2})");
  EXPECT_EQ(server.GameCommands()[1].playerId, "zelt-a");

  ASSERT_TRUE(server.PushGameState(RoomOf("a"), R"({"Version":11,"Stage":3})"));
  auto pushed = b.WaitFor(MsgId::S2C_GameMsg);
  ASSERT_TRUE(pushed);
  // The pushed text arrives character for character, not parsed and written anew. It goes to the
  // whole room, so `b` gets it without having asked.
  EXPECT_EQ(pushed->text, R"({"Version":11,"Stage":3})");
  EXPECT_FALSE(server.PushGameState(RoomOf("a"), std::string(70000, ' '))); // over one frame
}

TEST_F(RoomServerTest, MessagesBeforeTheApprovalAreDropped) {
  ASSERT_TRUE(a.Connect(server.Port()));
  a.Send(MsgId::C2S_Chat, R"({"ChatMsg":"early"})");
  a.Approve("uuid-a", "token-uuid-a", "zelt-a", "a");
  // The early chat line does not cost the peer its connection. It was sent ahead of the approval,
  // so once the seat is confirmed the server has already dropped and logged it.
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_JoinRoom));
  EXPECT_TRUE(log.Contains("before the approval"));
}

TEST_F(RoomServerTest, HeartbeatsAreAnsweredUntilTurnedOff) {
  Join(a, "a");
  a.Send(MsgId::C2S_HB, "");
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_HB));
  server.SetAnswerHeartbeats(false);
  const std::size_t mark = a.received.size();
  a.Send(MsgId::C2S_HB, "");
  a.Send(MsgId::C2S_GameMsg, R"({"cmd":"GCS"})"); // answered in order, after any heartbeat answer
  // The state answer closes the order: had the heartbeat been answered, that answer would have
  // come first and would lie after the mark.
  ASSERT_TRUE(a.WaitFor(MsgId::S2C_GameMsg, mark));
  EXPECT_FALSE(a.Has(MsgId::S2C_HB, mark));
}

TEST_F(RoomServerTest, AStoreIdHeldByAnotherPlayerIsRefused) {
  Join(a, "a");
  ASSERT_TRUE(b.Connect(server.Port()));
  // The token has the form that Join uses with success for this player id. Only the store id
  // differs, and it belongs to the player already seated.
  b.Approve("uuid-b", "token-uuid-b", "zelt-a", "impostor");
  ASSERT_TRUE(b.PollUntil([&] { return !b.events.empty() && b.events.back() == NetEvent::OnDisconnect; }));
  EXPECT_FALSE(b.Has(MsgId::S2C_JoinRoom));
}

} // namespace
} // namespace qb
