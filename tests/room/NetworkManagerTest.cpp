// The network manager on fakes: room operations over scripted cloud replies, the dismiss rule, delayed sends, the
// room list, the rejoin record, look-ups and the server clock.
#include "engine/core/Async.h"
#include "engine/core/GameObject.h"
#include "room/FrameCutter.h"
#include "room/LocalServerConfig.h"
#include "room/NetworkManagerDebugger.h"
#include "room/NetworkManager.h"
#include "room/UserSharedBooleanMask.h"
#include "shell/IErrorHandler.h"
#include "tests/room/RoomClientFixture.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Keeps whole reports, since these tests check the wording and the consequence as well as the
// code.
class RecordingErrorHandler : public IErrorHandler {
public:
  bool IsValid() override { return true; }
  // Returns straight away and does not write the OutResult, so no retry is asked for and one
  // failure leaves exactly one entry.
  Routine DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence consequence,
                             OutResult*) override {
    shown.push_back({errCode, std::move(message), consequence});
    co_return;
  }
  struct Shown {
    std::int32_t code;
    std::string message;
    ErrorConsequence consequence;
  };
  std::vector<Shown> shown;
};

class NetworkManagerTest : public test::RoomClientFixture {
protected:
  // The scripted cloud functions are static and capture locals of the test by reference. Clearing
  // them here keeps a later test from calling into a finished one.
  ~NetworkManagerTest() override { NetworkManager::roomCloud = {}; }

  // A current room: me (zelt-me) and b, `owner` owning it, b online or not.
  void EnterRoom(const std::string& owner, bool otherOnline) {
    RoomSimpleInfo info;
    info.RoomId = "4321";
    info.Owner = owner;
    PlayerSimpleInfo me, b;
    me.NetState = 1;
    me.CustomPlayerStatus = 1;
    // The profile id differs from the player's key, zelt-me, so a look-up that returned the wrong
    // one of the two would be noticed. Player b is given no profile.
    me.CustomProfile = R"({"id":"zelt-me-store","c":100,"l":0,"b":"","p":null})";
    b.NetState = otherOnline ? 1 : 0;
    info.Players = {{"zelt-me", me}, {"zelt-b", b}};
    // The room is put in place directly, without a join or a server message, so the send queue is
    // still empty afterwards.
    NetworkManager::roomV3 = std::make_shared<RoomV3>(info);
  }
  // A queued message starts with its id as four little-endian bytes. The queue is read and not
  // emptied, so ids add up over a test.
  std::vector<MsgId> QueuedIds() const {
    std::vector<MsgId> ids;
    for (const auto& m : client->socketClient->SendQueue()) ids.push_back(static_cast<MsgId>(ReadInt32Le(m.data())));
    return ids;
  }
  // The body is what follows the four id bytes; an index past the queue throws instead of reading
  // beyond it.
  std::string QueuedText(std::size_t i) const {
    const auto& m = client->socketClient->SendQueue().at(i);
    return std::string(m.begin() + 4, m.end());
  }
};

// A room as EnterRoom builds it, or none, and the messages that leaving it must queue.
struct LeaveCase {
  const char* name;
  bool room;
  const char* owner;
  bool otherOnline;
  std::vector<MsgId> sent;
};
class LeaveRoomTest : public NetworkManagerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveRoomTest, DismissesOnlyWhenTheOwnerIsAloneOnline) {
  if (GetParam().room) EnterRoom(GetParam().owner, GetParam().otherOnline);
  Run(NetworkManager::LeaveRoom(nullptr, nullptr));
  EXPECT_TRUE(QueuedIds().empty()); // one frame later
  driver.Step();
  EXPECT_EQ(QueuedIds(), GetParam().sent);
  EXPECT_EQ(NetworkManager::roomV3 != nullptr, GetParam().room); // the server's answer drops the room, not this
}

// NotOwner has b offline too, so ownership alone makes the difference from OwnerAlone. Without a
// room nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Rule, LeaveRoomTest,
    ::testing::Values(LeaveCase{"OwnerAlone", true, "zelt-me", false, {MsgId::C2S_DismissRoom}},
                      LeaveCase{"OwnerWithOtherOnline", true, "zelt-me", true, {MsgId::C2S_LeaveRoom}},
                      LeaveCase{"NotOwner", true, "zelt-b", false, {MsgId::C2S_LeaveRoom}},
                      LeaveCase{"NoRoom", false, "", false, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The game command is started first yet ends up last in the queue: it waits for a frame, while
// chat and the timer are queued within the call. Code that relies on the order of the two kinds
// has to allow for this.
TEST_F(NetworkManagerTest, GameCommandsLeaveAFrameLaterAndChatAtOnce) {
  EnterRoom("zelt-me", true);
  const std::string command = R"({"cmd":"CW","index":2})";
  Run(NetworkManager::instance->SendToServerV3(MsgId::C2S_GameMsg, std::vector<std::uint8_t>(command.begin(), command.end())));
  NetworkManager::SendChat("你好");
  PlayerMessageJson chat; // only the timer travels, whatever the type
  chat.type = PlayerMessageJson::MessageType::Chat;
  chat.ownerTimer = 4.5f;
  NetworkManager::SendMessageToOthers(chat);
  EXPECT_EQ(QueuedIds(), (std::vector<MsgId>{MsgId::C2S_Chat, MsgId::C2S_SyncOwnerTimer}));
  EXPECT_EQ(QueuedText(1), R"({"OwnerTimer":4.5})");
  driver.Step();
  ASSERT_EQ(QueuedIds().size(), 3u);
  EXPECT_EQ(QueuedText(2), command);
}

// The first call has no room to take values from and sends nothing. In the second, arguments left
// as nullopt are filled from the held room. Its settings pass through as the text they were, a
// single key without added defaults, and are quoted a second time because they sit as a string
// inside the outer JSON.
TEST_F(NetworkManagerTest, ChangeRoomPropertiesKeepsWhatIsNotGivenAndNeedsARoom) {
  Run(NetworkManager::ChangeRoomProperties("", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, nullptr,
                                           nullptr));
  driver.Step();
  EXPECT_TRUE(QueuedIds().empty());
  EnterRoom("zelt-me", true);
  NetworkManager::roomV3->RoomInfo->customProperties = R"({"paintTime":45})";
  Run(NetworkManager::ChangeRoomProperties("", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, nullptr,
                                           nullptr));
  driver.Step();
  ASSERT_EQ(QueuedIds(), std::vector<MsgId>{MsgId::C2S_ChangeRoomProperty});
  EXPECT_EQ(QueuedText(0), R"({"Owner":"zelt-me","CustomProperties":"{\"paintTime\":45}"})");
}

// The success callback runs although there was nobody to kick, so a caller waiting for it is not
// left hanging.
TEST_F(NetworkManagerTest, KickOutRoomWithoutARoomSendsNothingAndStillSucceeds) {
  bool done = false;
  Run(NetworkManager::KickOutRoom("zelt-b", nullptr, [&] { done = true; }));
  driver.Step();
  EXPECT_TRUE(done);
  EXPECT_TRUE(QueuedIds().empty());
}

TEST_F(NetworkManagerTest, JoinRoomWhileInARoomDoesNothing) {
  EnterRoom("zelt-b", true);
  // Set by the search as well as by the success callback, so one check covers both: the request is
  // dropped before it reaches the cloud.
  bool called = false;
  NetworkManager::roomCloud.SearchRoom = [&](const std::string&) {
    called = true;
    return MakeCompletedAsync(SearchRoomResponse{true, "", "127.0.0.1", 9001});
  };
  Run(NetworkManager::JoinRoom("", nullptr, {}, "1", nullptr, [&] { called = true; }));
  driver.Step(2);
  EXPECT_FALSE(called);
  EXPECT_TRUE(NetworkManager::roomV3);
}

// The old room is kept while the reply is pending and given up only after a successful one, so a
// slow answer does not leave the player without a room.
TEST_F(NetworkManagerTest, CreateRoomDropsTheOldRoomAndConnectsToTheNewServer) {
  EnterRoom("zelt-me", true);
  // Left unfulfilled at first, so the test decides in which frame the cloud answers.
  Promise<CreateRoomResponse> reply;
  NetworkManager::roomCloud.CreateRoom = [&](std::uint32_t, bool, const DrawGameRoomCustomProperties&) {
    return reply.GetAsync();
  };
  bool succeeded = false;
  Run(NetworkManager::CreateRoom("", nullptr, {}, "", "", 8, false, DrawGameRoomCustomProperties::GetDefault(), nullptr,
                                 [&] { succeeded = true; }, nullptr));
  driver.Step(3); // polled once per frame while pending
  EXPECT_TRUE(NetworkManager::roomV3);
  reply.SetResult(CreateRoomResponse{true, "", "127.0.0.1", 9001});
  driver.Step();
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(NetworkManager::roomV3);
  // The address comes from the reply and is remembered by the client as the one to connect to.
  EXPECT_EQ(client->cacheIp, "127.0.0.1");
  EXPECT_EQ(client->cachePort, 9001);
  EXPECT_TRUE(log.Contains("创建房间成功 ip:127.0.0.1  port:9001"));
}

// No cloud function is scripted and no frame is stepped: with both switches on, creation finishes
// within Run. The settings are left in RoomV3::CreateRoomSetting.
TEST_F(NetworkManagerTest, WithTheLocalServerCreateRoomStoresTheSettingsAndConnectsThere) {
  DrawGameSettings::instance->devServer = true;
  DrawGameSettings::instance->localServer = true;
  GameObject& config = driver->CreateObject("LocalServerConfig");
  // Only the address is taken from this component; the port is the constant
  // NetClient::LocalServerPort.
  config.AddComponent<LocalServerConfig>().Ip = "127.0.0.1";
  EnterRoom("zelt-me", true);
  DrawGameRoomCustomProperties props = DrawGameRoomCustomProperties::GetDefault();
  // A value changed from the defaults, so that storing the defaults by mistake would fail the
  // comparison below.
  props.loop = 2;
  bool succeeded = false;
  Run(NetworkManager::CreateRoom("", nullptr, {}, "", "", 12, true, props, nullptr, [&] { succeeded = true; }, nullptr));
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(NetworkManager::roomV3);
  EXPECT_TRUE(RoomV3::CreateRoomSetting.IsPrivate);
  EXPECT_EQ(RoomV3::CreateRoomSetting.MaxPlayers, 12);
  EXPECT_EQ(RoomV3::CreateRoomSetting.CustomProperties, props.ToText());
  EXPECT_EQ(client->cacheIp, "127.0.0.1");
  EXPECT_EQ(client->cachePort, NetClient::LocalServerPort);
}

TEST_F(NetworkManagerTest, AnEmptyAddressWithoutALocalServerConnectsNowhere) {
  EXPECT_TRUE(client->Connect2RoomServer("", 0)); // refused, with the reason
  // The refused address is not remembered; the failure itself is looked for in the log a frame
  // later.
  EXPECT_FALSE(client->cacheIp);
  driver.Step();
  EXPECT_TRUE(log.Contains("OnConnectFailed"));
}

// How the cloud call ends and what the player must then read. The suc field matters only for a
// call that completed.
struct FailureCase {
  const char* name;
  bool create;
  AsyncStatus status; // of the cloud call
  bool suc;
  const char* shown;
};
class RoomFailureTest : public NetworkManagerTest, public ::testing::WithParamInterface<FailureCase> {};

// Three ways to fail, a refusal, a fault and a cancellation, must look alike from outside: one
// report, no success callback and no address to connect to.
TEST_P(RoomFailureTest, IsShownThroughTheHandlerAndLeavesNoState) {
  const FailureCase& c = GetParam();
  // A template because creating and searching have different reply types. The promise is already
  // settled when its Async is handed out, so no frame passes in waiting for the cloud.
  auto result = [&]<class T>(T reply) {
    Promise<T> promise;
    if (c.status == AsyncStatus::Completed) promise.SetResult(reply);
    if (c.status == AsyncStatus::Faulted) promise.SetFault("offline");
    if (c.status == AsyncStatus::Canceled) promise.SetCanceled();
    return promise.GetAsync();
  };
  NetworkManager::roomCloud.CreateRoom = [&](std::uint32_t, bool, const DrawGameRoomCustomProperties&) {
    return result(CreateRoomResponse{c.suc, "房间已满", "", 0});
  };
  NetworkManager::roomCloud.SearchRoom = [&](const std::string&) {
    return result(SearchRoomResponse{c.suc, "房间已满", "", 0});
  };
  RecordingErrorHandler handler;
  bool succeeded = false;
  if (c.create)
    Run(NetworkManager::CreateRoom("", nullptr, {}, "", "", 8, false, {}, &handler, [&] { succeeded = true; }, nullptr));
  else
    Run(NetworkManager::JoinRoom("", nullptr, {}, "4321", &handler, [&] { succeeded = true; }));
  driver.Step(2);
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(handler.shown.size(), 1u);
  // The cloud gives a text and no number, hence the special code that stands for none.
  EXPECT_EQ(handler.shown[0].code, IErrorHandler::kNoErrorCode);
  EXPECT_EQ(handler.shown[0].message, c.shown);
  EXPECT_EQ(handler.shown[0].consequence, ErrorConsequence::CanRetryManually);
  EXPECT_FALSE(client->cacheIp);
}

// A refusal shows the service's own words. A fault or a cancellation has no such reply, so a fixed
// text is shown, for a join with the room number in it. The fault's "offline" does not reach the
// player.
INSTANTIATE_TEST_SUITE_P(
    Replies, RoomFailureTest,
    ::testing::Values(FailureCase{"CreateRefused", true, AsyncStatus::Completed, false, "房间已满"},
                      FailureCase{"CreateFaulted", true, AsyncStatus::Faulted, false, "创建房间失败，请重试"},
                      FailureCase{"CreateCanceled", true, AsyncStatus::Canceled, false, "创建房间失败，请重试"},
                      FailureCase{"JoinRefused", false, AsyncStatus::Completed, false, "房间已满"},
                      FailureCase{"JoinFaulted", false, AsyncStatus::Faulted, false, "没有找到房间4321，请重试"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With a null handler the failure would otherwise vanish, so two error lines are expected: one
// about the handler and one with the state and the exception text.
TEST_F(NetworkManagerTest, AFailureWithoutAValidHandlerIsOnlyLogged) {
  NetworkManager::roomCloud.CreateRoom = [](std::uint32_t, bool, const DrawGameRoomCustomProperties&) {
    return MakeFaultedAsync<CreateRoomResponse>("offline");
  };
  Run(NetworkManager::CreateRoom("", nullptr, {}, "", "", 8, false, {}, nullptr, nullptr, nullptr));
  driver.Step(2);
  EXPECT_TRUE(log.Contains("[CreateRoom] 没有传入有效的错误处理机制", LogLevel::Error));
  EXPECT_TRUE(log.Contains(" IsFaulted:true   Exception:offline", LogLevel::Error));
}

// Of the seven entries only a and g are added. Entry d is well formed in its first ten fields but
// names room 3, which the list already holds; e repeats the id of a. The remaining three are
// skipped for a missing field, a bad port and a bad boolean, and none of them stops the entries
// after it.
TEST_F(NetworkManagerTest, TheRoomListSkipsBadAndRepeatedValuesAndPassesTheCursor) {
  const std::string props = R"({"paintTime":60,"dictName":"乱七八糟","maxRound":16,"loop":1,"mode":0})";
  NetworkManager::roomCloud.RoomList = [&](std::int32_t cursor) {
    // The cursor given by the caller reaches the cloud unchanged, and the reply's own cursor, 9,
    // goes to the callback for the next page.
    EXPECT_EQ(cursor, 3);
    RoomListResponse reply{true, "", {}, 9};
    reply.rooms = {{"a", "4321|10.0.0.5|9001|0|zelt-o|8|3|False|乱七八糟|" + props},
                   {"b", "1|h|1|0|o|8|1|true|d"},                       // nine fields
                   {"c", "2|h|x|0|o|8|1|true|d|"},                      // port not a number
                   {"d", "3|h|7|1|o|12|12|TRUE|d|{}|extra"},            // eleven fields: the first ten
                   {"e", "4321|10.0.0.6|9002|0|zelt-o|8|3|False|d|"},   // listed already
                   {"f", "5|h|8|0|o|4|1|yes|d|"},                       // not a boolean
                   {"g", "6|h|9|0|o|4|1|false|d|{\"a\":\"x|y\"}"}};     // the settings end at the next "|"
    return MakeCompletedAsync(reply);
  };
  // The list is extended and not replaced, which is why an earlier page also counts when repeated
  // rooms are filtered out.
  std::vector<RoomCellInfo> list(1);
  list[0].roomId = "3"; // from an earlier page
  std::optional<std::int32_t> next;
  Run(NetworkManager::GetAllRoomsV3(3, list, [&](std::int32_t n) { next = n; }));
  driver.Step();
  ASSERT_EQ(next, 9);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].roomId, "4321");
  EXPECT_EQ(list[1].port, 9001);
  EXPECT_EQ(list[1].currentPlayers, 3);
  EXPECT_FALSE(list[1].isPrivate);
  EXPECT_EQ(list[1].CustomProperties, props);
  EXPECT_EQ(list[2].roomId, "6");
  // Fields are split at each "|" without regard to JSON quotes, so settings containing that
  // character arrive cut short.
  EXPECT_EQ(list[2].CustomProperties, "{\"a\":\"x");
}

// The cursor 1 in the failed reply is ignored; a caller learns of no page at all and its list is
// not touched by a callback.
TEST_F(NetworkManagerTest, AFailedRoomListCallsNothingBack) {
  NetworkManager::roomCloud.RoomList = [](std::int32_t) { return MakeCompletedAsync(RoomListResponse{false, "x", {}, 1}); };
  bool called = false;
  std::vector<RoomCellInfo> list;
  Run(NetworkManager::GetAllRoomsV3(0, list, [&](std::int32_t) { called = true; }));
  driver.Step(2);
  EXPECT_FALSE(called);
}

// A stored record and what it must be read as; room is null when the record has to be turned down.
struct RejoinCase {
  const char* name;
  const char* record;
  const char* room; // nullptr: none
  const char* ip;
  std::int32_t port;
};
class RejoinRecordTest : public NetworkManagerTest, public ::testing::WithParamInterface<RejoinCase> {};

// The callback comes in either case, so a caller need not watch for silence: a record that is
// turned down gives a null room, an empty address and port 0.
TEST_P(RejoinRecordTest, NamesARoomOnlyWhenWellFormedOneFrameLater) {
  store.SetString(NetClient::RejoinKey, GetParam().record);
  bool answered = false;
  Run(NetworkManager::GetMyPreviousRoom([&](std::shared_ptr<RoomRecord> room, std::string ip, std::int32_t port) {
    answered = true;
    // Inside the lambda an ASSERT leaves only the lambda, so answered is set before it.
    ASSERT_EQ(room != nullptr, GetParam().room != nullptr);
    if (room) {
      EXPECT_EQ(room->id, GetParam().room);
    }
    EXPECT_EQ(ip, GetParam().ip);
    EXPECT_EQ(port, GetParam().port);
  }));
  EXPECT_FALSE(answered);
  driver.Step();
  EXPECT_TRUE(answered);
}

// A usable record has four fields, the room, the address, the port and a final 11. The same record
// ending in 10 is rejected whole, as is one with a port that is not a number.
INSTANTIATE_TEST_SUITE_P(Records, RejoinRecordTest,
                         ::testing::Values(RejoinCase{"Valid", "4321|10.0.0.5|9001|11", "4321", "10.0.0.5", 9001},
                                           RejoinCase{"OtherVersion", "4321|10.0.0.5|9001|10", nullptr, "", 0},
                                           RejoinCase{"ThreeFields", "4321|10.0.0.5|9001", nullptr, "", 0},
                                           RejoinCase{"PortNotANumber", "4321|10.0.0.5|x|11", nullptr, "", 0},
                                           RejoinCase{"Empty", "", nullptr, "", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Without a room the look-ups give 0 or false instead of failing, so callers may ask at any time.
TEST_F(NetworkManagerTest, LookUpsAnswerFromTheHeldRoom) {
  EXPECT_EQ(NetworkManager::GetPlayerCount(), 0);
  EXPECT_FALSE(NetworkManager::IsOwnerReady());
  EnterRoom("zelt-me", true);
  EXPECT_TRUE(NetworkManager::AmIOwner());
  EXPECT_TRUE(NetworkManager::IsOwnerReady());
  std::string zelt;
  EXPECT_TRUE(NetworkManager::TryGetPlayerZeltID("zelt-me", zelt));
  EXPECT_EQ(zelt, "zelt-me-store");
  EXPECT_FALSE(NetworkManager::TryGetPlayerZeltID("zelt-b", zelt)); // empty profile
  // An owner id with no matching player must give false and not a crash; the player count is
  // unaffected.
  NetworkManager::roomV3->RoomInfo->owner = "gone";
  EXPECT_FALSE(NetworkManager::IsOwnerReady()); // the owner is not among the players
  EXPECT_EQ(NetworkManager::GetPlayerCount(), 2);
}

// Times are in ticks of 100 ns, so a second is 10,000,000 and 1.5 s is 15,000,000. The clock is
// the last sample plus the real time since it was taken.
TEST_F(NetworkManagerTest, TheServerClockRunsOnRealTimeFromTheLastSample) {
  NetworkManager::lastSyncServerUTC = 0;
  NetworkManager::lastSyncGameTime = 0;
  Advance(1.5);
  EXPECT_EQ(NetworkManager::GetCurrentServerUTC(), 15'000'000); // 0001-01-01 plus 1.5 s
  const std::int64_t t = 638'000'000'000'000'000;
  NetworkManager::SyncServerTime(t);
  // The two seconds still count in full, 20,000,000 ticks, so the clock must not be built on
  // scaled game time.
  driver->SetTimeScale(0); // a paused game does not stop it
  Advance(2);
  EXPECT_EQ(NetworkManager::GetCurrentServerUTC(), t + 20'000'000);
  // The sample is five seconds older and is taken as it is: the server's word wins, so the clock
  // may go backwards and callers cannot rely on it only rising.
  NetworkManager::SyncServerTime(t - 50'000'000); // an older sample moves it back
  EXPECT_EQ(NetworkManager::GetCurrentServerUTC(), t - 50'000'000);
}

// The component is a handler that can be used only once both its window and its label are set,
// hence the two IsValid checks.
TEST_F(NetworkManagerTest, TheDebugWindowShowsTheErrorUntilItIsClosed) {
  GameObject& object = driver->CreateObject("Debugger");
  auto& debugger = object.AddComponent<NetworkManagerDebugger>();
  EXPECT_FALSE(debugger.IsValid());
  GameObject& window = object.CreateChild("Window");
  // Starts hidden, so that the later check proves the display call opened it.
  window.SetActive(false);
  auto& label = object.CreateChild("Text").AddComponent<ui::Label>();
  debugger.windowRoot = &window;
  debugger.messageText = &label;
  ASSERT_TRUE(debugger.IsValid());
  OutResult result;
  bool ended = false;
  // The routine takes its objects as parameters and captures nothing: the lambda is a temporary
  // that is gone after this statement, while the coroutine runs on for several frames. Captures
  // would be read from a destroyed object.
  debugger.StartRoutine([](NetworkManagerDebugger& d, OutResult& r, bool& done) -> Routine {
    co_await d.DisplayErrorToUser(IErrorHandler::kNoErrorCode, "没有找到房间", ErrorConsequence::CanRetryManually, &r);
    done = true;
  }(debugger, result, ended));
  // Opened within StartRoutine, before a frame has passed.
  EXPECT_TRUE(window.activeSelf());
  EXPECT_EQ(label.text(), "[-2147483648]<br>没有找到房间");
  driver.Step(3);
  // The routine waits as long as the window is active; hiding it is what counts as closing, and
  // the next frame notices.
  EXPECT_FALSE(ended);
  window.SetActive(false);
  driver.Step();
  EXPECT_TRUE(ended);
  // Written only for a consequence that allows a retry by hand: closing the window is taken as the
  // wish to try again, not to quit.
  EXPECT_TRUE(result.shouldAutomaticRetry);
  EXPECT_FALSE(result.shouldQuitGame);
}

} // namespace
} // namespace qb
