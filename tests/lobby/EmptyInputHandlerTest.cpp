// The idle watchdog over the waiting room on the manual clock, with a room the network manager holds and no room
// server (what would go out is seen in the log of the unsent messages): when a player who is not ready is taken
// out, when an owner hands the role on and to whom, the owner's broadcasts, the private-room exemption, and the
// counter's texts for a player and for one who watches the owner's clock. The picture is ready_list_idle.png.
#include "lobby/EmptyCounter.h"
#include "lobby/EmptyInputHandler.h"
#include "lobby/RoomSettingsView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "tests/lobby/ReadyListFixture.h"
#include "tests/support/CapturingLogSink.h"

#include <cmath>

namespace qb {
namespace {

using test::Player;

constexpr double kFrame = 1.0 / 60;
constexpr int kUndrawn = 1 << 20;

class EmptyInputHandlerTest : public test::ReadyListViewTest {
protected:
  void SetUp() override {
    ReadyListViewTest::SetUp();
    settings = &RoomSettingsView::Build(*canvas);
    settings->mask = mask;
    idle = &engine->ActiveScene().CreateObject("Idle").AddComponent<EmptyInputHandler>();
    idle->connectionCircle = circle;
    idle->readyList = view;
    idle->readyCounterDown = view->timingClock;
    idle->roomSettings = settings;
    idle->errorDialog = dialog;
    view->emptyCounter->emptyHandler = idle;
    engine->SetRenderFrameInterval(kUndrawn); // seconds of frames; drawn only for the picture
  }

  // Four players: me (not ready), the owner bo (ready) and two more.
  void EnterGuestRoom(std::string type = "11;jielong") {
    EnterRoom("bo",
              {Player("me", "我自己", 90, false), Player("bo", "小波", 90, true), Player("cy", "小西", 90, false),
               Player("dd", "丁丁", 90, true)},
              std::move(type));
  }
  // Frames of 1/60 s.
  void Step() {
    clock.Advance(kFrame);
    engine->RunFrame();
  }
  void Run(double seconds) {
    for (long i = std::lround(seconds / kFrame); i > 0; --i) Step();
  }
  void SetMyReady(bool ready) {
    NetworkManager::roomV3->RoomInfo->playerList[0]->customPlayerStatus = ready ? 1 : 0;
    view->SyncWithRoomInfo(*NetworkManager::roomV3->RoomInfo);
  }
  bool LeftDialogShown() const {
    return dialog->gameObject().activeSelf() && dialog->messageText->text() == EmptyInputHandler::kLeftDialog;
  }
  std::string Counter() const { return std::string(view->emptyCounter->timingText->text()); }
  static PlayerMessageJson OwnerTimer(float seconds) {
    PlayerMessageJson message;
    message.type = PlayerMessageJson::MessageType::OwnerTimer;
    message.ownerTimer = seconds;
    return message;
  }

  test::CapturingLogSink log;
  RoomSettingsView* settings = nullptr;
  EmptyInputHandler* idle = nullptr;
};

TEST_F(EmptyInputHandlerTest, APlayerWhoIsNotReadyIsTakenOutAtTheLimit) {
  // Seconds since the waiting room was shown; the watchdog acts within a frame of `actsAt`.
  struct Case {
    const char* what;
    double busyFrom, busyTo;    // the busy circle is on (the timer pauses)
    double readyAt, cancelAt;   // ready, then not ready again
    double actsAt;
  };
  const Case cases[] = {
      {"never ready", -1, -1, -1, -1, 10},
      {"3 s of busy circle do not count", 2, 5, -1, -1, 13},
      {"ready at 8 s and cancelled at once: 5 s left", -1, -1, 8, 8 + kFrame, 13},
      {"ready at 3 s for 1 s: the 3 s before still count", -1, -1, 3, 4, 11},
  };
  bool saved = false;
  for (const Case& c : cases) {
    view->gameObject().SetActive(false);
    dialog->gameObject().SetActive(false);
    Shot();
    engine->Platform().SetClipboardText("快来一起玩");
    EnterGuestRoom(); // 0.5 s of the waiting room
    double acted = -1;
    for (int frame = 31; frame < 20 * 60 && acted < 0; ++frame) {
      const double t = frame * kFrame;
      auto at = [&](double when) { return when >= 0 && std::abs(t - when) < kFrame / 2; };
      if (at(c.busyFrom)) circle->RequireCircle(*idle);
      if (at(c.busyTo)) circle->ReleaseCircle(*idle);
      if (at(c.readyAt)) SetMyReady(true);
      if (at(c.cancelAt)) SetMyReady(false);
      if (!saved && at(6.25)) {
        engine->SetRenderFrameInterval(1);
        Shot();
        Save(Shot(), "ready_list_idle.png");
        engine->SetRenderFrameInterval(kUndrawn);
        saved = true;
        EXPECT_EQ(Counter(), "房间人数>=4人，<space=20>即可开始游戏。<br><br>请您点击准备按钮，<space=20>4秒内未准备会被踢出房间。");
        continue;
      }
      Step();
      if (LeftDialogShown()) acted = t;
    }
    EXPECT_NEAR(acted, c.actsAt, 1.5 * kFrame) << c.what;
    // The room is left: the clipboard emptied at once, the local room state torn down half a second later.
    EXPECT_EQ(engine->Platform().GetClipboardText(), "") << c.what;
    std::shared_ptr<RoomRecord> room;
    EXPECT_TRUE(NetworkManager::TryGetCurrentRoom(room)) << c.what;
    Run(0.5 + 2 * kFrame);
    EXPECT_FALSE(NetworkManager::TryGetCurrentRoom(room)) << c.what;
  }
}

TEST_F(EmptyInputHandlerTest, TheSuccessorIsTheFirstOtherPlayerOnlineAndReadyElseOnline) {
  struct Case {
    std::vector<std::shared_ptr<RoomPlayerRecord>> players;
    const char* expected; // nullptr: nobody
  };
  const Case cases[] = {
      {{Player("me", "我", 90, false), Player("a", "a", 90, true, 2), Player("b", "b", 90, false),
        Player("c", "c", 90, true)},
       "c"},
      {{Player("a", "a", 90, false, 0), Player("me", "我", 90, true), Player("b", "b", 90, false),
        Player("c", "c", 90, false)},
       "b"},
      {{Player("me", "我", 90, true), Player("a", "a", 90, true, 2), Player("b", "b", 90, false, 0)}, nullptr},
  };
  for (const Case& c : cases) {
    RoomRecord room;
    room.owner = "me";
    room.playerList = c.players;
    const RoomPlayerRecord* chosen = EmptyInputHandler::ChooseNewOwner(room);
    EXPECT_EQ(chosen ? chosen->id.c_str() : "(none)", std::string(c.expected ? c.expected : "(none)"));
  }
}

TEST_F(EmptyInputHandlerTest, AnOwnerOfFewerThanFourKeepsTheRoleAndBroadcastsEveryHalfSecond) {
  EnterRoom("me", {Player("me", "我自己", 90, false), Player("bo", "小波", 90, true), Player("cy", "小西", 90, true)});
  Run(14.5);
  EXPECT_FLOAT_EQ(idle->GetTimer().first, 0);
  EXPECT_EQ(log.Count("由于自己是房主"), 0);
  EXPECT_EQ(Counter(), view->emptyCounter->textNotReadyNotTiming);
  // Every 0.5 s from the first watched frame: 30 in 15 s.
  EXPECT_NEAR(log.Count("C2S_SyncOwnerTimer not sent"), 30, 1);
}

TEST_F(EmptyInputHandlerTest, AnIdleOwnerOfFourHandsTheRoleOnOnce) {
  EnterRoom("me", {Player("me", "我自己", 90, false), Player("bo", "小波", 90, false), Player("cy", "小西", 90, true),
                   Player("dd", "丁丁", 90, true)});
  EXPECT_EQ(Counter(),
            "房间人数>=4人，<space=20>即可开始游戏。<br><br>请您点击准备按钮，<space=20>作为房主，<space=20>10秒内未准备会交出房主权限。");
  // An open settings panel is closed as dismissed.
  std::optional<bool> answered;
  settings->SyncSettings(true, true, true, 8, DrawGameRoomCustomProperties{},
                         [&](bool confirm, bool, int, DrawGameRoomCustomProperties) { answered = confirm; });
  settings->gameObject().SetActive(true); // as the view manager opens it
  Run(9.4);
  EXPECT_EQ(Toast(), "");
  EXPECT_FALSE(answered.has_value());
  Run(0.2);
  EXPECT_EQ(Toast(), EmptyInputHandler::kHandOverToast);
  EXPECT_EQ(answered, std::optional<bool>(false));
  EXPECT_EQ(log.Count("由于自己是房主并且超时没有进行任何操作，因此将房主转交给其他玩家"), 1);
  EXPECT_EQ(log.Count("C2S_ChangeRoomProperty not sent"), 1);
  Run(5);
  EXPECT_EQ(log.Count("由于自己是房主"), 1);
  EXPECT_FALSE(LeftDialogShown());
}

TEST_F(EmptyInputHandlerTest, NothingRunsInAPrivateRoom) {
  EnterRoom("me",
            {Player("me", "我自己", 90, false), Player("bo", "小波", 90, false), Player("cy", "小西", 90, false),
             Player("dd", "丁丁", 90, false)},
            "11;jielong;p");
  Run(12);
  EXPECT_FLOAT_EQ(idle->GetTimer().first, 0);
  EXPECT_EQ(log.Count("C2S_SyncOwnerTimer"), 0);
  EXPECT_EQ(Toast(), "");
  EXPECT_EQ(Counter(), view->emptyCounter->textPrivateRoom);
  EXPECT_FLOAT_EQ(view->emptyCounter->timingSlider->fillAmount, 1);
}

TEST_F(EmptyInputHandlerTest, AReadyPlayerWatchesTheOwnersClock) {
  EnterRoom("bo", {Player("me", "我自己", 90, true), Player("bo", "小波", 90, false), Player("cy", "小西", 90, true),
                   Player("dd", "丁丁", 90, true)});
  auto shows = [&](const std::string& seconds) {
    return Counter() == "房间人数>=4人，<space=20>即可开始游戏。<br><br>正在等待房主，<space=20>房主" + seconds +
                            "秒内未准备会交出房主权限。";
  };
  EXPECT_TRUE(shows("0")) << Counter() << ": no broadcast yet";
  // A broadcast from a player who is not the owner is dropped.
  NetworkManager::onMessageFromOtherPlayer.Raise(PlayerMessageEvent{"204816357", "cy", ""}, OwnerTimer(9));
  Run(0.6);
  EXPECT_TRUE(shows("0")) << Counter();
  NetworkManager::onMessageFromOtherPlayer.Raise(PlayerMessageEvent{"204816357", "bo", ""}, OwnerTimer(4));
  Run(0.5);
  EXPECT_TRUE(shows("4")) << Counter();
  // The broadcasts stop: the estimate falls to 0 and, at -2, the server's hand-over is announced.
  Run(4);
  EXPECT_TRUE(shows("0")) << Counter();
  Run(2.1);
  EXPECT_EQ(Counter(), view->emptyCounter->textReadyWatchingOwnerServer);
  // Not ready again, my own timer runs; my becoming the owner starts it afresh.
  SetMyReady(false);
  Run(3);
  EXPECT_NEAR(idle->GetTimer().first, 3, 2 * kFrame);
  NetworkManager::roomV3->RoomInfo->owner = "me";
  Step();
  EXPECT_NEAR(idle->GetTimer().first, 0, 1.5 * kFrame);
}

} // namespace
} // namespace qb
