// The waiting room: its rules as tables (credit colours, header texts, the invitation, redraw batching), and the
// view on a headless canvas over a room held by the network manager: the owner's and a guest's seats, kick mode,
// the owner-only buttons, the start countdown on the server clock and the game-start analytics event. The
// pictures are written as ready_list_owner.png, ready_list_guest.png and ready_list_countdown.png.
#include "content/AvatarUI.h"
#include "engine/routine/Routine.h"
#include "game/GameStateJson.h"
#include "lobby/ReadyListRules.h"
#include "lobby/RoomListRules.h"
#include "online/FriendListContainer.h"
#include "lobby/ReadyListUserDetailPreview.h"
#include "lobby/TimingClock.h"
#include "online/IMUtil.h"
#include "shell/Constants.h"
#include "shell/MiniAlertView.h"
#include "tests/lobby/ReadyListFixture.h"
#include "tests/support/FakeImClient.h"

namespace qb {
namespace {

using test::ReadyListViewTest;

constexpr Color kNormal{0.1f, 0.2f, 0.3f, 1};

TEST(ReadyListRules, CreditColoursAndHeaderTexts) {
  struct Case {
    int credit;
    Color expected;
  };
  for (const Case& c : {Case{0, {1, 60.0f / 255, 95.0f / 255, 1}}, Case{59, {1, 60.0f / 255, 95.0f / 255, 1}},
                        Case{60, {1, 115.0f / 255, 0, 1}}, Case{75, {1, 115.0f / 255, 0, 1}}, Case{76, kNormal},
                        Case{100, kNormal}}) {
    const Color got = CreditColor(c.credit, kNormal);
    EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.credit;
    EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.credit;
    EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.credit;
  }
  EXPECT_EQ(DictionaryDisplayText("Default"), Constants::DefaultDictDisplayName);
  EXPECT_EQ(DictionaryDisplayText("dEFAULT"), Constants::DefaultDictDisplayName);
  EXPECT_EQ(DictionaryDisplayText("动物#水果#成语"), "动物 水果 成语");
  // The room list reads the room number back out of the invitation.
  const std::string invitation = InvitationText("204816357", "https://store.example/quibbo");
  EXPECT_EQ(ParseInvitation(invitation), std::optional<std::string>("204816357"));
  EXPECT_TRUE(invitation.ends_with("歪出天际！https://store.example/quibbo"));
}

TEST(ReadyListRules, ThePlayerCardSitsBesideItsSeat) {
  struct Case {
    int seat;
    bool left;
    float x, pointerY;
  };
  for (const Case& c : {Case{0, true, 0, 305}, Case{1, true, 250, 305}, Case{2, false, -250, 305},
                        Case{3, false, 0, 305}, Case{6, false, -250, 0}, Case{9, true, 250, -305},
                        Case{12, true, 0, 0}}) {
    const CardPlacement at = CardPlacementFor(c.seat);
    EXPECT_EQ(at.pointerLeft, c.left) << c.seat;
    EXPECT_FLOAT_EQ(at.x, c.x) << c.seat;
    EXPECT_FLOAT_EQ(at.pointerY, c.pointerY) << c.seat;
  }
}

TEST(ReadyListRules, RedrawsAreBatched) {
  // Ten status changes within 0.2 s (frames of 1/16 s): one redraw, on the first frame 0.2 s after the first.
  RefreshSchedule schedule;
  int redraws = 0;
  for (int frame = 0, changes = 0; frame < 40; ++frame) {
    for (int k = 0; k < 4 && changes < 10; ++k, ++changes) schedule.StatusChanged();
    if (schedule.Step(1.0f / 16)) {
      ++redraws;
      EXPECT_EQ(frame, 3);
      schedule.Clear();
    }
  }
  EXPECT_EQ(redraws, 1);
  // A room change is due on the next step and is not pushed back by a status change.
  schedule.RoomChanged();
  schedule.StatusChanged();
  EXPECT_TRUE(schedule.Step(0.001f));
  schedule.Clear();
  // The kick button: at most 0.05 s, or sooner when a redraw is already nearer.
  schedule.KickModeChanged();
  EXPECT_FLOAT_EQ(*schedule.Pending(), 0.05f);
  schedule.StatusChanged();
  EXPECT_FLOAT_EQ(*schedule.Pending(), 0.05f);
  schedule.RoomChanged();
  schedule.KickModeChanged();
  EXPECT_FLOAT_EQ(*schedule.Pending(), 0);
}

TEST_F(ReadyListViewTest, TheOwnersSeatsAndHeader) {
  EnterRoom("me");
  Save(Shot(), "ready_list_owner.png");
  EXPECT_EQ(view->roomIDText->text(), "<size=28>房间号</size><br>204816357");
  EXPECT_EQ(view->dictionaryText->text(), "动物 水果");
  EXPECT_EQ(view->timeText->text(), "90");
  // Three player seats, five open ones, the rest hidden.
  for (int i = 0; i < ReadyListView::kSeatCount; ++i) {
    EXPECT_EQ(Seat(i).gameObject().activeSelf(), i < 8) << i;
    if (i >= 3 && i < 8) {
      EXPECT_TRUE(Shown(Seat(i).unknownMark)) << i;
    }
  }
  EXPECT_EQ(Seat(0).RoomPlayerID(), "me");
  EXPECT_TRUE(Shown(Seat(0).ownerIcon));
  EXPECT_TRUE(Shown(Seat(0).isMeIcon));
  EXPECT_TRUE(Shown(Seat(0).readyIcon));
  EXPECT_EQ(Seat(1).nameText->text(), "[离开] 阿美");
  EXPECT_TRUE(Seat(1).head->IsGrayscale());
  EXPECT_FLOAT_EQ(Seat(1).nameText->color.g, 60.0f / 255);
  EXPECT_FLOAT_EQ(Seat(2).nameText->color.g, 115.0f / 255);
  EXPECT_TRUE(Shown(Seat(2).readyIcon));
  EXPECT_TRUE(view->IsReady());
  EXPECT_EQ(view->readyButtonText->text(), "已准备");

  // Kick mode marks every seat but mine, at the latest 0.05 s later.
  view->OnKickButtonClicked();
  for (int i = 0; i < 4; ++i) Shot();
  EXPECT_TRUE(view->isInKickMode);
  EXPECT_FALSE(Shown(Seat(0).kickIcon));
  EXPECT_TRUE(Shown(Seat(1).kickIcon));
  EXPECT_TRUE(Shown(Seat(2).kickIcon));
}

TEST_F(ReadyListViewTest, AGuestCannotKickOrChangeTheSettings) {
  EnterRoom("bo");
  Save(Shot(), "ready_list_guest.png");
  EXPECT_FALSE(Shown(Seat(0).ownerIcon));
  EXPECT_TRUE(Shown(Seat(2).ownerIcon));
  EXPECT_FALSE(view->IsReady());
  EXPECT_EQ(view->readyButtonText->text(), "请准备");
  view->OnKickButtonClicked();
  Shot();
  EXPECT_FALSE(view->isInKickMode);
  EXPECT_EQ(Toast(), "只有房主才能踢人");
  view->OnSettingsButtonClicked();
  Shot();
  EXPECT_TRUE(dialog->gameObject().activeSelf());
  EXPECT_EQ(dialog->messageText->text(), "您没有更改房间设置的权限。");
  // The invitation goes to the clipboard; the desktop has no share sheet, so the toast says to paste it.
  view->OnCopyClicked();
  Shot();
  EXPECT_EQ(ParseInvitation(engine->Platform().GetClipboardText()), std::optional<std::string>("204816357"));
  EXPECT_EQ(Toast(), "您也可以直接粘贴分享文本！");
}

TEST_F(ReadyListViewTest, StatusChangesRedrawOnceAfterTheBatchTime) {
  EnterRoom("bo");
  NetworkManager::roomV3->RoomInfo->playerList[1]->customPlayerStatus = 1;
  for (int i = 0; i < 10; ++i) NetworkManager::onPlayerCustomStatusChanged.Raise(PlayerCustomStatusEvent{});
  for (int i = 0; i < 9; ++i) Shot(); // 0.15 s
  EXPECT_FALSE(Shown(Seat(1).readyIcon));
  for (int i = 0; i < 4; ++i) Shot();
  EXPECT_TRUE(Shown(Seat(1).readyIcon));
  // A hand-over to me shows the toast at the next redraw.
  NetworkManager::roomV3->RoomInfo->owner = "me";
  NetworkManager::onRoomPropertyChanged.Raise(ChangeRoomEvent{});
  Shot();
  EXPECT_EQ(Toast(), "您成为了房主！");
  EXPECT_TRUE(Shown(Seat(0).ownerIcon));
}

TEST_F(ReadyListViewTest, TheStartCountdownRunsOnTheServerClock) {
  EnterRoom("me");
  constexpr std::int64_t kStartMs = 1'700'000'000'000;
  NetworkManager::SyncServerTime(Constants::UtcTicksFromMilliseconds(kStartMs));
  GameStateJson state;
  state.Stage = GameState::PrepareTick;
  state.StartServerUTC = kStartMs;
  state.TotalTickTime = 5;
  view->StartRoutine(view->OnMyStateChanged(state));
  TimingClock& banner = *view->timingClock.Get();
  EXPECT_TRUE(banner.IsRunning());
  EXPECT_EQ(banner.timingText->text(), "5");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], "1 dict=动物#水果 time=90 player=3");
  // The server clock runs on real time; frames of any length show the seconds left. Shot() runs a frame 1/60 s on.
  const double start = engine->RealtimeSinceStartup();
  auto at = [&](double seconds) {
    clock.Advance(start + seconds - 1.0 / 60 - engine->RealtimeSinceStartup());
    return Shot();
  };
  at(0.6);
  for (int i = 0; i < 30; ++i) Shot(); // the banner's slide-in runs on frame time
  Save(Shot(), "ready_list_countdown.png");
  EXPECT_EQ(banner.timingText->text(), "4");
  // 2.5 s in: 2.5 left, shown as 2 (halves to even); 3.5 s in: 1.5, shown as 2.
  at(2.5);
  EXPECT_EQ(banner.timingText->text(), "2");
  at(3.5);
  EXPECT_EQ(banner.timingText->text(), "2");
  at(4.99);
  EXPECT_TRUE(banner.IsRunning());
  at(5);
  EXPECT_FALSE(banner.IsRunning());
  for (int i = 0; i < 40; ++i) Shot();
  EXPECT_FALSE(banner.gameObject().activeSelf());

  // A Prepare record stops a running countdown on the next frame.
  state.StartServerUTC = kStartMs + 10'000;
  NetworkManager::SyncServerTime(Constants::UtcTicksFromMilliseconds(kStartMs + 10'000));
  view->StartRoutine(view->OnMyStateChanged(state));
  EXPECT_TRUE(banner.IsRunning());
  state.Stage = GameState::Prepare;
  view->StartRoutine(view->OnMyStateChanged(state));
  Shot();
  EXPECT_FALSE(banner.IsRunning());
}

TEST_F(ReadyListViewTest, ASelectedSeatShowsItsPlayersCardAndAFriendRequestGoesOut) {
  auto fake = std::make_shared<test::FakeImClient>();
  IMUtil::Install(fake);
  FriendListContainer::Reset();
  MiniAlertView::Build(*canvas);
  EnterRoom("me");
  ReadyListUserDetailPreview& card = *view->detail;
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) Shot();
  };
  // A stranger's card, beside the third seat: the right pointer, the card moved left.
  Seat(2).OnPointerClick();
  settle();
  ASSERT_TRUE(card.gameObject().activeSelf());
  Save(Shot(), "ready_list_card.png");
  EXPECT_EQ(card.CurrentTrackingPlayerRoomID(), "bo");
  EXPECT_EQ(card.nameText->text(), "小波");
  EXPECT_EQ(card.creditText->text(), "70");
  EXPECT_FLOAT_EQ(card.nameText->color.g, 115.0f / 255);
  EXPECT_EQ(card.likeNumberText->text(), "3");
  EXPECT_EQ(card.isFriendText->text(), "陌生人");
  EXPECT_TRUE(card.friendRequestBtn->interactable);
  EXPECT_TRUE(card.rightPointerTransform->gameObject().activeSelf());
  EXPECT_FALSE(card.leftPointerTransform->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(card.thisTransform->anchoredPosition().x, -250);
  EXPECT_FLOAT_EQ(card.rightPointerTransform->anchoredPosition().y, 305);
  EXPECT_FLOAT_EQ(card.group->alpha, 1);

  // My own seat: "自己", no request; a second tap clears the selection and the card fades out.
  Seat(0).OnPointerClick();
  settle();
  EXPECT_EQ(card.isFriendText->text(), "自己");
  EXPECT_FALSE(card.friendRequestBtn->interactable);
  EXPECT_TRUE(card.leftPointerTransform->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(card.thisTransform->anchoredPosition().x, 0);
  Seat(0).OnPointerClick();
  settle();
  EXPECT_FALSE(card.gameObject().activeSelf());
  EXPECT_EQ(card.CurrentTrackingPlayerRoomID(), "");

  // The request goes to the friends client for the seated store id; its success shows the small toast.
  Seat(2).OnPointerClick();
  settle();
  card.OnFriendRequestClicked();
  Shot();
  ASSERT_EQ(fake->Count("AddFriend"), 1);
  EXPECT_EQ(fake->calls.back().ids, std::vector<std::string>{"bo"});
  fake->Answer("AddFriend", {0, "", "{}"});
  settle();
  EXPECT_EQ(MiniAlertView::instance->text->text(), "已发送好友请求");
  EXPECT_FALSE(card.gameObject().activeSelf());

  // Myself, a friend, and a profile that names another store id: nothing goes out.
  view->AddFriend("me");
  Shot();
  EXPECT_EQ(Toast(), "不能添加自己为好友。");
  im::FriendProfile friendBo;
  friendBo.friend_profile_identifier = "bo";
  FriendListContainer::AddNewFriend(friendBo);
  view->AddFriend("bo");
  Shot();
  EXPECT_EQ(Toast(), "对方已经是您的好友。");
  NetworkManager::roomV3->RoomInfo->playerList[1]->customProfile = R"({"id":"someone-else","c":80})";
  view->AddFriend("amy");
  settle();
  EXPECT_EQ(fake->Count("AddFriend"), 1);
  // A friend's card says so; kick mode closes the card.
  Seat(2).OnPointerClick();
  settle();
  EXPECT_EQ(card.isFriendText->text(), "好友");
  view->OnKickButtonClicked();
  settle();
  EXPECT_FALSE(card.gameObject().activeSelf());
  FriendListContainer::Reset();
  IMUtil::Uninstall();
}

} // namespace
} // namespace qb
