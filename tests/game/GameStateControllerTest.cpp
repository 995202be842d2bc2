// The game controller: the record pump and its per-room cache, the chat queue, the background watch, and the main
// loop's room entry, stage switches, version check, room exit and the signed-out end.
#include "game/GameStateController.h"

#include "shell/Constants.h"
#include "shell/SimpleAlertView.h"
#include "room/UserInfo.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qb::test {
namespace {

using Controller = GameFlowFixture;

// --- The pump ---------------------------------------------------------------------------------------------------

struct PumpRow {
  // Becomes the suffix of the test name, so it must be unique among the rows and hold only
  // characters that googletest allows there.
  const char* name;
  std::int64_t cachedStart; // 0: nothing cached
  std::string record;
  bool replacesCache;       // the cached record afterwards has the new record's start time
  // Looked up under "p1", the ThisPlayerID of kPaintStep.
  bool addsCachedPaint;
  bool dirty;
  // Whether lastSyncServerUTC moved away from 0. This is independent of the cache: a record
  // dropped as too old still syncs the time.
  bool syncsTime;
};

class PumpTable : public GameFlowFixture, public ::testing::WithParamInterface<PumpRow> {};

// Seeds the cache if the row asks for it, resets what the seed touched, then handles one record in
// one frame and compares four effects: the cache, the replay drawing, the dirty flag and the time
// sync.
TEST_P(PumpTable, KeepsTheNewestRecordOfEachRoom) {
  const PumpRow& row = GetParam();
  StartController();
  // The seed has stage 5, the same stage as kPaintStep, and gets its own frame so that it is
  // cached before the row's record arrives.
  if (row.cachedStart != 0) {
    Push(Record(5, row.cachedStart));
    driver.Step();
  }
  // The seed record itself marks the state dirty and syncs the time, so both are cleared before
  // the record under test.
  controller->messageDirty = false;
  NetworkManager::lastSyncServerUTC = 0;

  Push(row.record);
  driver.Step();

  const GameStateJson kept = controller->GetCurrentState(kRoom);
  // The parse result is dereferenced unchecked, so each row's record must be valid.
  const std::int64_t newStart = GameStateJson::Parse(row.record)->StartServerUTC;
  // Equal start times alone would not prove a replacement. In SameStartDropped both are 1000, so
  // the second condition makes the left side false, as the row expects.
  EXPECT_EQ(kept.StartServerUTC == newStart && newStart != row.cachedStart, row.replacesCache);
  EXPECT_EQ(controller->cachedPaints.contains("p1"), row.addsCachedPaint);
  EXPECT_EQ(controller->messageDirty, row.dirty);
  EXPECT_EQ(NetworkManager::lastSyncServerUTC != 0, row.syncsTime);
}

// Starts at 1000 like the seed, so the strictly-later rule would drop it. It is accepted as a
// replay drawing instead: the paint is cached for p1 and the state record stays.
const std::string kPaintStep =
    R"({"Version":11,"Stage":5,"RewindingType":2,"StartServerUTC":1000,"Paint":["c1"],"ThisPlayerID":"p1"})";

// With 1000 cached, a start of 1001 replaces it while 1000 and 999 are dropped. The last three
// rows start at 2000 and still leave the cache alone, so their kind is told by their content and
// not by their time. An empty RewindingPaints object does not make a record a drawing reply: that
// row is cached as a normal state.
INSTANTIATE_TEST_SUITE_P(
    Rows, PumpTable,
    ::testing::Values(
        PumpRow{"FirstRecord", 0, R"({"Stage":2,"StartServerUTC":1000})", true, false, true, true},
        PumpRow{"StrictlyLater", 1000, R"({"Stage":2,"StartServerUTC":1001})", true, false, true, true},
        PumpRow{"SameStartDropped", 1000, R"({"Stage":2,"StartServerUTC":1000})", false, false, false, true},
        PumpRow{"OlderDropped", 1000, R"({"Stage":2,"StartServerUTC":999})", false, false, false, true},
        PumpRow{"SameStartReplayDrawing", 1000, kPaintStep, false, true, true, true},
        PumpRow{"EmptyDrawingReplyIsAState", 1000,
                R"({"Stage":6,"StartServerUTC":2000,"RewindingPaints":{}})", true, false, true, true},
        PumpRow{"DrawingReply", 1000, R"({"StartServerUTC":2000,"RewindingPaints":{"p1":{"Paint":["x"]}}})", false,
                false, false, false},
        PumpRow{"VoteUpdate", 1000, R"({"StartServerUTC":2000,"VoteV2Sync":{"PlayerId":"","chainGood":3}})", false,
                false, false, false},
        PumpRow{"LowCredit", 1000, R"({"StartServerUTC":2000,"LowCreditFlag":true})", false, false, false,
                false}),
    [](const ::testing::TestParamInfo<PumpRow>& param_info) { return param_info.param.name; });

TEST_F(Controller, AReplayDrawingOfAPlayerWithAPictureIsDropped) {
  StartController();
  Push(Record(5, 1000));
  driver.Step();
  // The null value is enough: the presence of the key decides, not the picture behind it.
  controller->cachedRewindPaints["p1"] = nullptr;
  controller->messageDirty = false;
  Push(kPaintStep);
  driver.Step();
  EXPECT_FALSE(controller->cachedPaints.contains("p1"));
  EXPECT_FALSE(controller->messageDirty);
}

// Queues five special records for a single frame. Each raises its own event or notice, and none of
// them ends up in the state cache.
TEST_F(Controller, SpecialRecordsRaiseTheirEventsOnly) {
  StartController();
  std::vector<std::int32_t> likes;
  Connection likeConnection = controller->onLikesChanged.Connect([&](std::int32_t net) { likes.push_back(net); });
  int replies = 0;
  // The subscription serves one reply only. The first reply carries two players, counting the one
  // with an empty Paint list; after it the signal is empty, so the second reply leaves the counter
  // at 1.
  Connection replyConnection = controller->onLostPaintsFounded->Connect([&](const auto& paints) {
    ++replies;
    EXPECT_EQ(paints.size(), 2u);
  });

  Push(R"({"VoteV2Sync":{"PlayerId":"p1","chainGood":7,"chainBad":9}})");
  Push(R"({"VoteV2Sync":{"PlayerId":"p1","chainGood":-2147483648,"chainBad":1}})"); // wraps, no overflow
  Push(R"({"RewindingPaints":{"a":{"Paint":["x"]},"b":{"Paint":[]}}})");
  Push(R"({"RewindingPaints":{"a":{"Paint":["x"]}}})"); // nobody listens any more
  Push(R"({"LowCreditFlag":true})");
  driver.Step();

  // Each value is chainGood minus chainBad: 7 - 9 = -2, and -2147483648 - 1 wraps round to
  // 2147483647.
  EXPECT_EQ(likes, (std::vector<std::int32_t>{-2, 2147483647}));
  EXPECT_EQ(replies, 1);
  EXPECT_TRUE(controller->onLostPaintsFounded->Empty());
  EXPECT_TRUE(controller->currentJson.empty());
  EXPECT_FLOAT_EQ(controller->muteDismissRoomMessageTime, 2.0f);
  EXPECT_TRUE(dialog->gameObject().activeSelf());
  EXPECT_NE(dialog->messageText->text().find("您的活跃分数不足50"), std::string::npos);
}

// The first record is not JSON at all, the second is valid JSON with a string where the stage
// number belongs. The good third record in the same frame must still be cached.
TEST_F(Controller, ABadRecordIsLoggedAndTheRestOfTheFrameIsStillHandled) {
  StartController();
  Push("{not json");
  Push(R"({"Stage":"two"})");
  Push(Record(2, 1000));
  driver.Step();
  EXPECT_TRUE(log.Contains("does not parse", LogLevel::Error));
  EXPECT_EQ(controller->GetCurrentState(kRoom).StartServerUTC, 1000);
}

TEST_F(Controller, ASubscriberMayQueueARecordWhileTheQueueIsHandled) {
  StartController();
  // Pushes from inside the handler, while the controller is working through the same queue. The
  // new record waits for the next frame, so one entry is pending after the first Step.
  Connection requeue = controller->onLikesChanged.Connect([&](std::int32_t) { Push(Record(2, 3000)); });
  Push(R"({"VoteV2Sync":{"PlayerId":"p1"}})");
  driver.Step(); // no deadlock: the entries were taken out before they were handled
  EXPECT_EQ(controller->PendingDataCount(), 1u);
  driver.Step();
  EXPECT_EQ(controller->GetCurrentState(kRoom).StartServerUTC, 3000);
}

// Needs no StartController: the look-up of an unknown room gives a default record even while the
// controller object is inactive.
TEST_F(Controller, TheDefaultRecordStartsIn1970) {
  const GameStateJson state = controller->GetCurrentState("nowhere");
  EXPECT_EQ(state.Version, 0);
  EXPECT_EQ(state.Stage, GameState::Prepare);
  EXPECT_EQ(state.StartServerUTC, 0);
  EXPECT_EQ(state.CurrentServerUTC, 0);
  EXPECT_EQ(state.StartUTC(), Constants::TickFrom1970);
}

// --- The chat queue -----------------------------------------------------------------------------------------------

// The room layer reaches the controller only through the network manager's signals and its stage hook.
TEST_F(Controller, AnswersTheNetworkManagersSignalsAndStageLookUp) {
  StartController();
  // Counted relative to this value, so the check does not depend on whether start-up queued lines
  // of its own.
  const std::size_t before = controller->PendingChatCount();
  NetworkManager::onSystemMessage.Raise("因多人举报，1小时内，您被禁止发言！");
  EXPECT_EQ(controller->PendingChatCount(), before + 1);
  // Set to 0 first, so that the 2 seconds seen afterwards can only come from the leaving signal.
  controller->muteDismissRoomMessageTime = 0;
  NetworkManager::onLeavingRoom.Raise();
  EXPECT_FLOAT_EQ(controller->muteDismissRoomMessageTime, 2.0f);
  ASSERT_TRUE(NetworkManager::currentStageOf);
  EXPECT_EQ(NetworkManager::currentStageOf(kRoom), static_cast<std::int32_t>(controller->GetCurrentState(kRoom).Stage));
}


// After 25 player lines the queue keeps line5 to line24, which pushes out the first system line as
// well. The second system line is added without trimming, giving 20 + 1 = 21.
TEST_F(Controller, BothQueuesAreDrainedEachFrameAndTheChatKeepsTheNewest20) {
  StartController();
  controller->AddSystemMessageToChatView("系统一");
  for (int i = 0; i < 25; ++i) {
    PlayerMessageJson line;
    line.chatMessage = "line" + std::to_string(i);
    NetworkManager::onMessageFromOtherPlayer.Raise(PlayerMessageEvent{kRoom, "p2", ""}, line);
  }
  PlayerMessageJson timer;
  // A timer message is no chat line. Had it been queued, the limit of 20 would have pushed line5
  // out, and line5 is expected in front below.
  timer.type = PlayerMessageJson::MessageType::OwnerTimer;
  NetworkManager::onMessageFromOtherPlayer.Raise(PlayerMessageEvent{kRoom, "p2", ""}, timer);
  controller->AddSystemMessageToChatView("系统二");
  // Puts an entry in the data queue too, so the frame has to drain both.
  Push(Record(0, 1000));
  EXPECT_EQ(controller->PendingChatCount(), 21u); // the system line added last is not trimmed

  driver.Step();
  EXPECT_EQ(controller->PendingChatCount(), 0u);
  EXPECT_EQ(controller->PendingDataCount(), 0u);
  const std::vector<std::string> lines = ChatTexts();
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.front(), ChatView::PlayerLine(UserInfo::GetPlayerName("p2"), "line5"));
  EXPECT_EQ(lines.back(), ChatView::SystemLine("系统二"));
}

TEST_F(Controller, SystemLinesAndTheSignOutMayComeFromAnotherThread) {
  StartController();
  std::thread worker([this] {
    for (int i = 0; i < 200; ++i) controller->AddSystemMessageToChatView("line" + std::to_string(i));
  });
  for (int frame = 0; frame < 50; ++frame) driver.Step(); // drains while the worker queues
  worker.join();
  // Picks up whatever the worker queued after the last of the 50 frames. One thread adds the lines
  // in order, so line199 must be the last one shown.
  driver.Step();
  const std::vector<std::string> lines = ChatTexts();
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(ChatView::kLineCount));
  EXPECT_EQ(lines.back(), ChatView::SystemLine("line199"));
  // The sign-out call runs and ends on another thread; the next frame on this thread then has the
  // dialog marked as the game's end.
  std::thread([this] { controller->OnKickedOff(); }).join();
  driver.Step();
  EXPECT_TRUE(dialog->gameEnd);
}

// Six events give only four lines. Going offline and coming back are announced once each for p4,
// so one of its three states stays silent, and the player's own state change is not announced at
// all.
TEST_F(Controller, RoomEventsBecomeSystemLines) {
  StartController();
  EnterRoom();
  NetworkManager::TriggerOnJoinRoomV3(JoinRoomEvent{NetworkManager::roomV3->RoomInfo, "p2"});
  NetworkManager::TriggerOnLeaveRoomV3(LeaveRoomEvent{NetworkManager::roomV3->RoomInfo, "p3"});
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3(PlayerNetworkStateEvent{"p4", 0});
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3(PlayerNetworkStateEvent{"p4", 3});
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3(PlayerNetworkStateEvent{"p4", 7});
  NetworkManager::TriggerOnPlayerNetworkStatusChangedV3(PlayerNetworkStateEvent{kMe, 0});
  driver.Step();
  const std::vector<std::string> lines = ChatTexts();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], ChatView::SystemLine("玩家p2 加入了房间。"));
  EXPECT_EQ(lines[1], ChatView::SystemLine("玩家p3 离开了房间。"));
  EXPECT_EQ(lines[2], ChatView::SystemLine("玩家p4 已经离线。"));
  EXPECT_EQ(lines[3], ChatView::SystemLine("玩家p4 重新上线了。"));
}

TEST_F(Controller, MyLeaveAndADismissalDropTheRoomsRecord) {
  StartController();
  EnterRoom();
  Push(Record(0, 1000));
  // A record for a room that is not the current one is cached under its own id, so two rooms are
  // held at once.
  Push(Record(0, 1000), "other");
  driver.Step();
  NetworkManager::TriggerOnLeaveRoomV3(LeaveRoomEvent{NetworkManager::roomV3->RoomInfo, kMe});
  EXPECT_FALSE(controller->currentJson.contains(kRoom));
  // The dismissed room is taken from the event and not from the current room, which is still the
  // other one here.
  auto other = std::make_shared<RoomRecord>();
  other->id = "other";
  NetworkManager::TriggerOnDismissRoomV3(DismissRoomEvent{other});
  EXPECT_TRUE(controller->currentJson.empty());
}

TEST_F(Controller, ADismissalWithinTwoSecondsOfALowCreditNoticeShowsNoToast) {
  StartController();
  (void)SimpleAlertView::cache.Take();
  auto room = std::make_shared<RoomRecord>();
  room->id = kRoom;
  Push(R"({"LowCreditFlag":true})");
  driver.Step();
  // Leaves about 0.1 s of the 2 s mute that the low-credit notice started. The further 0.2 s below
  // takes the total to 2.1 s, and the same dismissal then shows its toast.
  Run(1.9);
  NetworkManager::TriggerOnDismissRoomV3(DismissRoomEvent{room});
  EXPECT_FALSE(SimpleAlertView::cache.Take().has_value());
  Run(0.2);
  NetworkManager::TriggerOnDismissRoomV3(DismissRoomEvent{room});
  auto toast = SimpleAlertView::cache.Take();
  ASSERT_TRUE(toast.has_value());
  EXPECT_EQ(toast->message, "房间已经被服务器解散");
  EXPECT_FLOAT_EQ(toast->duration, 2.0f);
}

// --- Background watch ---------------------------------------------------------------------------------------------

TEST_F(Controller, AResumeAfterFiveSecondsOrAClockSetBackAsksTheServer) {
  StartController();
  struct Row {
    // Seconds the UTC clock moves between pause and resume; a negative value means the clock was
    // set back.
    double away;
    bool asks;
  };
  // Five seconds is inclusive, and a step back of half a second is tolerated while 1.1 s is not.
  // The rows share one controller and run no frames in between, so the last row also shows that
  // the flag is cleared again by the pause and resume calls themselves.
  for (const Row& row : {Row{4.9, false}, Row{5.0, true}, Row{-1.1, true}, Row{-0.5, false}}) {
    controller->OnApplicationPause(true);
    const auto utc = driver.clock.UtcNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                 std::chrono::duration<double>(row.away));
    // The clock takes the UTC time at its zero point, so the time already run is subtracted: with
    // 3 s on the clock, a target T is set as T - 3 s. Only UTC jumps; the manual clock stays where
    // it is.
    driver.clock.SetUtcAtZero(utc - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                        std::chrono::duration<double>(driver.clock.Now())));
    controller->OnApplicationPause(false);
    EXPECT_EQ(controller->requireCheckRoom, row.asks) << "away " << row.away;
  }
}

// --- The main loop ------------------------------------------------------------------------------------------------

TEST_F(Controller, EnteringARoomAsksForTheStageWaitsForItAndShowsItsView) {
  StartController();
  EXPECT_EQ(sound->currentMusicIndex, 0); // lobby
  EnterRoom();
  // Time for the main loop to notice the room and send its request, with no record to answer it
  // yet.
  Run(0.5);
  EXPECT_EQ(SentCount("C2S_GameMsg"), 1);
  EXPECT_TRUE(CallsOf("readyList").empty()); // nothing shown before the first record

  Push(Record(2, 1000));
  Run(1.5);
  EXPECT_FALSE(manager->startMenu->gameObject().activeSelf());
  // The start menu is a plain canvas group and records nothing, so the list holds only the paint
  // view's calls. Its order is the protocol: prepare, fade in, then show the state.
  EXPECT_EQ(calls, (std::vector<std::string>{"paintView.OnAboutToFadeInt:2", "paintView.FadeIn",
                                             "paintView.OnMyStateChanged:2"}));
  EXPECT_EQ(sound->currentMusicIndex, 1); // gaming
  EXPECT_EQ(SentCount("C2S_ChangeCustomPlayerStatus"), 1);
  EXPECT_TRUE(input->enabled());
}

TEST_F(Controller, TheStageRequestIsRepeatedAndTheWaitEndsWhenTheRoomGoes) {
  StartController();
  EnterRoom();
  Run(11);
  EXPECT_EQ(SentCount("C2S_GameMsg"), 3); // at entry, after 5 s and after 10 s
  // No room event is raised here, so the waiting loop has to find out for itself that the room is
  // gone.
  DropRoomLocally();
  Run(1);
  EXPECT_TRUE(log.Contains("before its game state arrived"));
  EXPECT_TRUE(manager->startMenu->gameObject().activeSelf()); // never entered, so nothing to leave
  EXPECT_TRUE(calls.empty());
}

TEST_F(Controller, EachNewStateSwitchesTheViewAndClearsTheStatusFlags) {
  StartController();
  EnterRoom();
  Run(0.2);
  Push(Record(0, 1000));
  Run(1.5);
  EXPECT_EQ(SentCount("C2S_ChangeCustomPlayerStatus"), 1);
  // Drops the calls of the room entry, so the lists below hold just the switch being tested.
  calls.clear();

  Push(Record(2, 2000));
  // Input is off while the ready list slides out.
  for (int frame = 0; frame < 10 && !ViewNamed("readyList").isFadingOut; ++frame) driver.Step();
  ASSERT_TRUE(ViewNamed("readyList").isFadingOut);
  EXPECT_FALSE(input->enabled());
  Run(1.5);
  EXPECT_EQ(calls, (std::vector<std::string>{"readyList.FadeOut", "paintView.OnAboutToFadeInt:2", "paintView.FadeIn",
                                             "paintView.OnMyStateChanged:2"}));
  // Input was off during the slide but must be back on by the time the new view handles its state.
  EXPECT_EQ(ViewNamed("paintView").inputAtStateChange, std::vector<bool>{true});
  EXPECT_EQ(SentCount("C2S_ChangeCustomPlayerStatus"), 2);

  calls.clear();
  // Stage 3 uses the paint view that is already showing, so there is no fade, only the state call.
  // The status flags are still cleared, which makes the third message.
  Push(Record(3, 3000));
  Run(0.5);
  EXPECT_EQ(calls, std::vector<std::string>{"paintView.OnMyStateChanged:3"});
  EXPECT_EQ(SentCount("C2S_ChangeCustomPlayerStatus"), 3);
}

TEST_F(Controller, ARecordArrivingDuringTheEntryTransitionIsShownAfterIt) {
  StartController();
  EnterRoom();
  Run(0.2);
  Push(Record(0, 1000));
  driver.Step(3); // the entry transition is running now
  Push(Record(2, 2000));
  Run(2);
  // The transition was started for stage 0, and the record that came in meanwhile must not be
  // lost. It is shown exactly once.
  EXPECT_EQ(CallsOf("paintView.OnMyStateChanged"), std::vector<std::string>{"paintView.OnMyStateChanged:2"});
}

TEST_F(Controller, ReenteringARoomWithAnUnchangedStageShowsIt) {
  StartController();
  EnterRoom();
  Run(0.2);
  Push(Record(0, 1000));
  Run(1.5);
  DropRoomLocally(); // no leave event: the record of the room stays cached
  Run(1.5);
  EXPECT_TRUE(manager->roomList->gameObject().activeSelf());
  calls.clear();

  // The pump drops the repeated record below because its start time is not later than the cached
  // one. The view must still appear, so entering a room cannot depend on the pump reporting
  // something new.
  EnterRoom();
  Run(0.2);
  Push(Record(0, 1000)); // the server answers with the same record
  Run(1.5);
  EXPECT_EQ(CallsOf("readyList.OnMyStateChanged"), std::vector<std::string>{"readyList.OnMyStateChanged:0"});
  EXPECT_FALSE(manager->roomList->gameObject().activeSelf());
}

TEST_F(Controller, LeavingARoomBringsTheRoomListAndTheLobbyMusicBack) {
  StartController();
  EnterRoom();
  Run(0.2);
  Push(Record(5, 1000));
  Run(1.5);
  EXPECT_EQ(sound->currentMusicIndex, 2); // rewinding
  // Planted by hand so that the check below shows the replay drawings being cleared on leaving.
  controller->cachedPaints["p1"] = {"c"};
  DropRoomLocally();
  Run(2);
  EXPECT_TRUE(manager->roomList->gameObject().activeSelf());
  EXPECT_FALSE(ViewNamed("rewindView").gameObject().activeSelf());
  EXPECT_FALSE(chat->gameObject().activeSelf());
  EXPECT_EQ(sound->currentMusicIndex, 0);
  EXPECT_TRUE(controller->cachedPaints.empty());
  EXPECT_TRUE(input->enabled());
}

struct VersionRow {
  // The version in the pushed record; the client accepts 11 here.
  int version;
  const char* dialogText; // nullptr: no dialog
};

class VersionCheck : public GameFlowFixture, public ::testing::WithParamInterface<VersionRow> {};

TEST_P(VersionCheck, LeavesOnceAndShowsItsDialogOnce) {
  const VersionRow& row = GetParam();
  StartController();
  EnterRoom();
  Run(0.2);
  Push(Record(0, 1000, row.version));
  Run(3); // the room stays current: the server has not confirmed the leave
  // Counts both messages, so the check holds whether the room is left or dismissed.
  const int leaves = SentCount("C2S_LeaveRoom") + SentCount("C2S_DismissRoom");
  if (!row.dialogText) {
    EXPECT_EQ(leaves, 0);
    EXPECT_FALSE(dialog->gameObject().activeSelf());
    return;
  }
  EXPECT_EQ(leaves, 1);
  ASSERT_TRUE(dialog->gameObject().activeSelf());
  EXPECT_EQ(dialog->messageText->text(), row.dialogText);
  dialog->OnClickNo();
  // The room and its record are still there after the dialog is closed, so a check that repeated
  // itself would leave again or reopen the dialog within these 3 seconds.
  Run(3);
  EXPECT_EQ(SentCount("C2S_LeaveRoom") + SentCount("C2S_DismissRoom"), 1);
  EXPECT_FALSE(dialog->gameObject().activeSelf());
  // Closing the dialog quits the game only when the room's version is newer, as with 12; an older
  // one such as 10 leaves the game running.
  EXPECT_EQ(driver->IsQuitting(), row.version > 11);
}

// Version 0, the value of a default record, is let through just like 11, although it is lower than
// the rejected 10.
INSTANTIATE_TEST_SUITE_P(Rows, VersionCheck,
                         ::testing::Values(VersionRow{12, "游戏已经更新，请更新后继续游戏。"},
                                           VersionRow{10, "游戏房间版本号过老。"}, VersionRow{11, nullptr},
                                           VersionRow{0, nullptr}));

TEST_F(Controller, SignedOutElsewhereEndsTheGame) {
  StartController();
  controller->OnKickedOff();
  driver.Step();
  ASSERT_TRUE(dialog->gameObject().activeSelf());
  EXPECT_EQ(dialog->messageText->text(), "您的账号已在其他设备登录，当前设备已被强制下线。");
  EXPECT_TRUE(dialog->gameEnd);
  // Both entries arrive after the sign-out and are still queued five frames later: the main loop
  // has ended and drains nothing more.
  Push(Record(0, 2000));
  controller->AddSystemMessageToChatView("x");
  driver.Step(5);
  EXPECT_EQ(controller->PendingDataCount(), 1u);
  EXPECT_EQ(controller->PendingChatCount(), 1u);
  dialog->OnClickYes();
  EXPECT_TRUE(driver->IsQuitting());
}

} // namespace
} // namespace qb::test
