// The room-server client's message handlers and the messages it queues, without a connection.
#include "engine/core/GameObject.h"
#include "online/TcbData.h"
#include "room/FrameCutter.h"
#include "room/MsgHandlerV3.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "tests/room/RoomClientFixture.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Feeds server messages to NetClient::Dispatch by numeric id and looks at what they leave behind:
// NetworkManager's current room, the events the fixture records, the log, and the send queue,
// which keeps its messages because nothing is connected. Most in-room tests call Join() first,
// since those handlers do nothing without a room. Some state is static, such as
// RoomV3::CreateRoomSetting, so a test that depends on it sets it first. RoomJson inserts props as
// raw JSON: CustomProperties is a string that itself holds JSON, so callers pass the quotes too.
std::string RoomJson(const std::string& owner, const std::string& props, const std::string& players) {
  return R"({"RoomId":"4321","Name":"n","Type":"11;jielong","MaxPlayers":8,"Owner":")" + owner +
         R"(","IsPrivate":false,"CustomProperties":)" + props + R"(,"Players":{)" + players + "}}";
}
// The tests rely on zelt-me coming first and on zelt-b having NetState 0. CustomProfile is JSON
// inside a JSON string, hence the escaped quotes.
const std::string kTwoPlayers =
    R"("zelt-me":{"PlayerId":"zelt-me","Name":"我","CustomPlayerStatus":0,"CustomProfile":"{\"id\":\"zelt-me\"}","NetState":1},)"
    R"("zelt-b":{"PlayerId":"zelt-b","Name":"B","CustomPlayerStatus":1,"CustomProfile":"","NetState":0})";

class NetClientTest : public test::RoomClientFixture {
protected:
  // The default owner is the other player, so a plain Join() queues no settings message.
  void Join(const std::string& owner = "zelt-b", const std::string& props = R"("{\"paintTime\":60}")") {
    client->Dispatch(39, R"({"JoinPlayerId":"zelt-me","RoomInfo":)" + RoomJson(owner, props, kTwoPlayers) + "}");
  }
  // The messages queued for sending, as (id, payload text).
  std::vector<std::pair<MsgId, std::string>> Queued() const {
    std::vector<std::pair<MsgId, std::string>> out;
    // A queued message starts with its four-byte id and has no length field, so the text begins at
    // offset 4.
    for (const auto& m : client->socketClient->SendQueue())
      out.emplace_back(static_cast<MsgId>(ReadInt32Le(m.data())), std::string(m.begin() + 4, m.end()));
    return out;
  }
};

TEST_F(NetClientTest, JoinRoomBuildsTheRoomInSeatOrderAndWritesTheRejoinRecord) {
  // No connection has filled in the address here, and the rejoin record expected below contains
  // it.
  client->cacheIp = "127.0.0.1";
  client->cachePort = 8999;
  Join();
  std::shared_ptr<RoomRecord> room;
  ASSERT_TRUE(NetworkManager::TryGetCurrentRoom(room));
  EXPECT_EQ(room->id, "4321");
  ASSERT_EQ(room->playerList.size(), 2u);
  EXPECT_EQ(room->playerList[0]->id, "zelt-me");
  EXPECT_EQ(room->playerList[1]->commonNetworkState, 0);
  // NetState 0 reads as common 0 and relay 2; after a NetState of 7, further down, the same player
  // has 1 and 3.
  EXPECT_EQ(room->playerList[1]->relayNetworkState, 2);
  EXPECT_EQ(room->playerList[1]->customPlayerStatus, 1u);
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].room, room); // the event points at the current record itself
  EXPECT_EQ(NetClient::GetRejoinInfo(), "4321|127.0.0.1|8999|11");
  EXPECT_TRUE(Queued().empty()); // not the owner: no settings sent
}

TEST_F(NetClientTest, AnOwnerOfAFreshRoomSendsTheStoredSettingsOrTheDefaults) {
  RoomV3::CreateRoomSetting = {};
  RoomV3::CreateRoomSetting.IsPrivate = true;
  RoomV3::CreateRoomSetting.MaxPlayers = 4;
  RoomV3::CreateRoomSetting.CustomProperties = R"({"paintTime":90})";
  // An empty CustomProperties together with me as owner is what makes the client send settings.
  Join("zelt-me", R"("")");
  ASSERT_EQ(Queued().size(), 1u);
  EXPECT_EQ(Queued()[0].first, MsgId::C2S_InitRoomSetting);
  EXPECT_EQ(Queued()[0].second, R"({"IsPrivate":true,"Password":0,"MaxPlayers":4,"CustomProperties":"{\"paintTime\":90}"})");

  // The first settings message is still queued and would otherwise be counted with the second.
  client->ClearSendQueue();
  // With no stored text, the CustomProperties sent are the default game settings, escaped once
  // more as a string.
  RoomV3::CreateRoomSetting = {};
  Join("zelt-me", R"("")");
  ASSERT_EQ(Queued().size(), 1u);
  EXPECT_EQ(Queued()[0].second,
            R"({"IsPrivate":false,"Password":0,"MaxPlayers":8,"CustomProperties":"{\"paintTime\":60,\"dictName\":\"乱七八糟\",\"maxRound\":16,\"loop\":1,\"mode\":0}"})");
}

// Messages that need a room change nothing and raise nothing without one.
class NetClientNoRoomTest : public NetClientTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(NetClientNoRoomTest, InRoomMessagesAreIgnoredWithoutARoom) {
  const std::string room = RoomJson("zelt-b", R"("")", kTwoPlayers);
  // The bodies are well formed, so it is the absent room that stops them and not a parse error. An
  // id added to the list below needs a body here, or at() throws. Id 39 is left out because it
  // creates the room.
  const std::map<std::uint32_t, std::string> bodies = {
      {40, R"({"JoinPlayerId":"zelt-b","RoomInfo":)" + room + "}"},
      {42, R"({"LeavePlayerId":"zelt-me","RoomInfo":)" + room + "}"},
      {43, R"({"LeavePlayerId":"zelt-b","RoomInfo":)" + room + "}"},
      {45, R"({"RemovePlayerId":"zelt-b","RoomInfo":)" + room + "}"},
      {47, R"({"RoomInfo":)" + room + "}"},
      {52, R"({"RoomInfo":)" + room + "}"},
      {55, R"({"PlayerId":"zelt-b","NetState":1})"},
      {57, R"({"ChangePlayerId":"zelt-b","CustomPlayerStatus":1})"},
      {59, R"({"ChangePlayerId":"zelt-b","CustomProfile":"{}"})"},
      {61, R"({"ChatMsg":"hi","SendPlayerId":"zelt-b"})"},
      {63, R"({"OwnerTimer":3,"SendPlayerId":"zelt-b"})"},
      {95, R"({"Stage":1})"}};
  client->Dispatch(GetParam(), bodies.at(GetParam()));
  EXPECT_FALSE(NetworkManager::roomV3);
  EXPECT_EQ(EventCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, NetClientNoRoomTest, ::testing::Values(40, 42, 43, 45, 47, 52, 55, 57, 59, 61, 63, 95));

TEST_F(NetClientTest, RemovalOfMeTearsTheRoomDownAndStillReportsTheRoom) {
  Join();
  // The RoomInfo in the message already lacks me, which is why the reported room has one player.
  client->Dispatch(45, R"({"RemovePlayerId":"zelt-me","RoomInfo":)" +
                           RoomJson("zelt-b", R"("")", R"("zelt-b":{"NetState":1})") + "}");
  EXPECT_FALSE(NetworkManager::roomV3);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].removePlayerId, "zelt-me");
  // The event has to hold the record itself, as the current room is already gone when this is
  // checked.
  ASSERT_TRUE(removals[0].room);
  EXPECT_EQ(removals[0].room->playerList.size(), 1u);
  EXPECT_EQ(NetClient::GetRejoinInfo(), "");
}

TEST_F(NetClientTest, NetStateChangesEveryMatchingRecordAndIsRaisedEvenWithoutAMatch) {
  Join();
  client->Dispatch(55, R"({"PlayerId":"zelt-b","NetState":7})");
  std::shared_ptr<RoomPlayerRecord> b;
  ASSERT_TRUE(NetworkManager::TryFindPlayerInfo("zelt-b", b));
  EXPECT_EQ(b->commonNetworkState, 1);
  EXPECT_EQ(b->relayNetworkState, 3);
  // No player has this id, so no record changes, but subscribers are still told.
  client->Dispatch(55, R"({"PlayerId":"nobody","NetState":0})");
  ASSERT_EQ(netStates.size(), 2u);
  EXPECT_EQ(netStates[1].changePlayerId, "nobody");
  EXPECT_EQ(netStates[1].networkState, 0);
}

TEST_F(NetClientTest, ChatAndTimerReachSubscribersDecoded) {
  Join();
  client->Dispatch(61, R"({"ChatMsg":"你好","SendPlayerId":"zelt-b"})");
  client->Dispatch(63, R"({"OwnerTimer":12.5,"SendPlayerId":"zelt-b"})");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].first.roomId, "4321");
  // Subscribers get the chat wrapped as JSON text with a type and an unused timer field, and
  // beside it the same message already decoded.
  EXPECT_EQ(messages[0].first.msg, R"({"type":0,"chatMessage":"你好","ownerTimer":0.0})");
  EXPECT_EQ(messages[0].second.chatMessage, "你好");
  EXPECT_EQ(messages[1].second.type, PlayerMessageJson::MessageType::OwnerTimer);
  EXPECT_FLOAT_EQ(messages[1].second.ownerTimer, 12.5f);
}

TEST_F(NetClientTest, TheRemovalNoticeLeavesTheRoomAndOtherNoticesOnlyToast) {
  Join();
  client->Dispatch(5, R"({"Message":"维护通知"})");
  EXPECT_TRUE(NetworkManager::roomV3);
  EXPECT_TRUE(log.Contains("SimpleAlertView  show  维护通知"));
  // Both notices arrive under id 5 and differ only in their text, so the wording alone decides
  // whether the client leaves the room.
  client->Dispatch(5, R"({"Message":"房间已销毁，您被移出了房间"})");
  EXPECT_FALSE(NetworkManager::roomV3);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].leavePlayerId, "zelt-me");
}

struct BanCase {
  const char* name;
  std::int64_t endsIn; // seconds from now
  const char* toast;   // nullptr: no toast
};
class ChatBanTest : public NetClientTest, public ::testing::WithParamInterface<BanCase> {};

TEST_P(ChatBanTest, TheBanEndIsStoredAndTheHoursShown) {
  // Taken from the driver's clock, so that the expected end and the client's idea of now agree.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(driver->UtcNow().time_since_epoch()).count();
  // Duration carries the moment the ban ends, in seconds since the epoch, not its length. The
  // doubled braces are fmt's escape for literal ones.
  client->Dispatch(105, fmt::format(R"({{"Duration":{}}})", now + GetParam().endsIn));
  EXPECT_EQ(TcbData::myPlayerData.ChatForbidden, now + GetParam().endsIn);
  if (GetParam().toast)
    EXPECT_TRUE(log.Contains(GetParam().toast));
  else
    EXPECT_FALSE(log.Contains("禁止发言"));
}

// Hours are rounded down: 1800 / 3600 gives 0 and 5400 / 3600 gives 1. An end that has passed is
// still stored but shows nothing.
INSTANTIATE_TEST_SUITE_P(Bans, ChatBanTest,
                         ::testing::Values(BanCase{"HalfAnHour", 1800, "因多人举报，0小时内，您被禁止发言！"},
                                           BanCase{"NinetyMinutes", 5400, "因多人举报，1小时内，您被禁止发言！"},
                                           BanCase{"Over", -10, nullptr}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NetClientTest, AGameStateRecordIsLoggedAsASummaryNotInFull) {
  Join();
  const std::string record = R"({"Version":11,"Words":["秘密词语"],"Stage":3,"Paints":["AAAA"]})";
  client->Dispatch(95, record);
  ASSERT_EQ(states.size(), 1u);
  // Subscribers receive the text unchanged; only the log is cut down, so the words to be guessed
  // stay out of it.
  EXPECT_EQ(states[0].data, record);
  EXPECT_TRUE(log.Contains(fmt::format("room 4321, stage 3, {} bytes", record.size())));
  EXPECT_FALSE(log.Contains("秘密词语"));
  // An array has no Stage, so the summary shows a question mark and still gives the size.
  client->Dispatch(95, "[1,2]");
  EXPECT_TRUE(log.Contains("room 4321, stage ?, 5 bytes"));
}

TEST_F(NetClientTest, UnknownIdsAndUnreadableMessagesAreLoggedAndDropped) {
  client->Dispatch(999, "{}");
  EXPECT_TRUE(log.Contains("没有999对应的Handler", LogLevel::Error));
  // One field of the wrong type drops the whole message, leaving no half-built room, and the log
  // names both the message and the field.
  client->Dispatch(39, R"({"JoinPlayerId":"zelt-me","RoomInfo":{"RoomId":"1","Players":{"x":{"NetState":"online"}}}})");
  EXPECT_FALSE(NetworkManager::roomV3);
  EXPECT_TRUE(log.Contains("S2C_JoinRoom", LogLevel::Error));
  EXPECT_TRUE(log.Contains("NetState", LogLevel::Error));
  client->Dispatch(61, "not json");
  EXPECT_EQ(EventCount(), 0u);
}

TEST_F(NetClientTest, EveryServerMessageHasOneHandler) {
  // Only the lookup is checked here. The list is kept by hand, so a newly handled id has to be
  // added to it.
  for (std::uint32_t id : {4u, 5u, 39u, 40u, 42u, 43u, 45u, 47u, 52u, 55u, 57u, 59u, 61u, 63u, 95u, 101u, 105u})
    EXPECT_NE(MsgHandlerV3::Find(id), nullptr) << id;
}

} // namespace
} // namespace qb
