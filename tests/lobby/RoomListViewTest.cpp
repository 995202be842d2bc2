// The room list in the game scene, frame by frame against scripted room functions: paging with the early fetch,
// the cells of a page, the clipboard invitation and the copy-join question, the credit gates with the advert offer,
// the random join falling back to a public room of 8, and the filters saved and refreshing the list.
#include "engine/core/Scene.h"
#include "engine/store/MemorySettingsStore.h"
#include "game/GameScene.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/FilterRoomView.h"
#include "lobby/RoomListNode.h"
#include "lobby/RoomListView.h"
#include "lobby/SearchRoomView.h"
#include "online/GameOptional.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "shell/ErrorDialog.h"
#include "shell/SimpleAlertView.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeCloudClient.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

std::string Value(int i, int players = 3, int inBattle = 0) {
  return fmt::format(R"({}|127.0.0.1|4242|{}|owner|8|{}|False|动物#水果|{{"paintTime":80}})", 100000000 + i, inBattle,
                     players);
}

class RoomListViewTest : public ::testing::Test {
protected:
  RoomListViewTest() {
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&settings);
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.Credit = 100;
    GameOptional::statusFilter = GameOptional::modeFilter = 0;
    auto fake = std::make_unique<test::FakeCloudClient>();
    cloud = fake.get();
    cloud->signedIn = true;
    TcbUtil::Init(std::move(fake), "env-test");
    NetworkManager::roomCloud.RoomList = [this](std::int32_t cursor) {
      cursors.push_back(cursor);
      RoomListResponse r{true, "", {}, cursor + 12};
      for (int i = cursor; i < std::min(cursor + 12, total); ++i) r.rooms.emplace_back(std::to_string(i), Value(i));
      return MakeCompletedAsync(std::move(r));
    };
    NetworkManager::roomCloud.SearchRoom = [this](const std::string& id) {
      searched.push_back(id);
      return MakeCompletedAsync(SearchRoomResponse{false, "没有找到房间" + id, "", 0});
    };
    NetworkManager::roomCloud.CreateRoom = [this](std::uint32_t max, bool isPrivate, const DrawGameRoomCustomProperties& p) {
      created.push_back(fmt::format("{} {} {}", max, isPrivate, p.dictName));
      return MakeCompletedAsync(CreateRoomResponse{false, "创建房间失败", "", 0});
    };
    driver->AddScene(GameScene::kName, [](Scene& scene) { GameScene::Build(scene, GameSceneOptions{}); });
    driver->LoadScene(GameScene::kName);
    driver.Step(3);
    manager = GameStateController::instance->transitionManager;
    view = manager->roomList->gameObject().GetComponent<RoomListView>();
    dialog = GameStateController::instance->errorDialog;
  }
  ~RoomListViewTest() override {
    NetworkManager::roomCloud = {};
    TcbUtil::App.reset();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }

  void Open() {
    manager->TransitionFromStartMenuToRoomList();
    driver.AdvanceTo(driver.Now() + 1.5);
  }
  bool Visible(int cell) { return view->roomListNodes[static_cast<std::size_t>(cell)]->canvasGroup->alpha == 1; }
  std::string DialogText() {
    return dialog->gameObject().activeSelf() ? std::string(dialog->messageText->text()) : std::string();
  }

  test::CapturingLogSink sink;
  MemorySettingsStore settings;
  test::FakeCloudClient* cloud = nullptr;
  test::FrameDriver driver;
  int total = 13;
  std::vector<std::int32_t> cursors;
  std::vector<std::string> searched, created;
  UIViewTransitionManager* manager = nullptr;
  RoomListView* view = nullptr;
  ErrorDialog* dialog = nullptr;
};

TEST_F(RoomListViewTest, PagesThroughTheRoomsWithAnEarlyFetch) {
  total = 30;
  Open();
  ASSERT_EQ(cursors, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(RoomV3::RoomList.size(), 12u);
  EXPECT_EQ(view->pageCounterText->text(), "第 1 页");
  EXPECT_FALSE(view->prevButton->interactable);
  EXPECT_TRUE(view->nextButton->interactable);
  view->TryToRefresh(1); // 6 x 1 >= 12 / 2: the next batch comes early
  driver.Step(2);
  EXPECT_EQ(cursors, (std::vector<std::int32_t>{0, 12}));
  EXPECT_EQ(RoomV3::RoomList.size(), 24u);
  view->TryToRefresh(1); // 6 x 2 >= 24 / 2: fetched again
  driver.Step(2);
  EXPECT_EQ(cursors.size(), 3u);
  EXPECT_EQ(RoomV3::RoomList.size(), 30u);
  view->TryToRefresh(-1);
  driver.Step(2);
  EXPECT_EQ(cursors.size(), 3u); // going back fetches nothing
  EXPECT_EQ(view->pageCounterText->text(), "第 2 页");
  view->TryToRefresh(0);
  driver.Step(2);
  EXPECT_EQ(cursors.back(), 0);
  EXPECT_EQ(RoomV3::RoomList.size(), 12u);
}

TEST_F(RoomListViewTest, TheLastPageShowsWhatIsLeftAndAnEmptyListNothing) {
  Open();
  view->TryToRefresh(1);
  driver.Step(2);
  view->TryToRefresh(1);
  driver.Step(2);
  EXPECT_EQ(RoomV3::RoomList.size(), 13u);
  EXPECT_EQ(view->pageCounterText->text(), "第 3 页");
  EXPECT_TRUE(Visible(0));
  EXPECT_FALSE(Visible(1));
  EXPECT_FALSE(view->nextButton->interactable);

  total = 0;
  view->TryToRefresh(0);
  driver.Step(2);
  EXPECT_EQ(view->pageCounterText->text(), "第 1 页");
  for (int i = 0; i < RoomListView::PageRoomCount; ++i) EXPECT_FALSE(Visible(i));
  EXPECT_FALSE(view->randomJoinButton->interactable);
  EXPECT_FALSE(view->prevButton->interactable);
  EXPECT_FALSE(view->nextButton->interactable);
}

TEST_F(RoomListViewTest, CellsShowTheirRoom) {
  NetworkManager::roomCloud.RoomList = [](std::int32_t) {
    return MakeCompletedAsync(RoomListResponse{
        true, "", {{"a", "100000001|h|1|1|o|8|8|False|甲#乙|"}, {"b", "100000002|h|1|0|o|4|0|False|#丙|"}}, 2});
  };
  Open();
  RoomListNode& gaming = *view->roomListNodes[0];
  RoomListNode& closing = *view->roomListNodes[1];
  EXPECT_EQ(gaming.roomNameText->text(), "100000001");
  EXPECT_EQ(gaming.dictionaryNameText->text(), "甲 乙");
  EXPECT_EQ(gaming.roomCapacityText->text(), "8/8");
  EXPECT_EQ(gaming.roomTimerText->text(), "60"); // empty settings: the defaults
  EXPECT_TRUE(gaming.isGaming && gaming.isFull);
  EXPECT_EQ(closing.roomTimerText->text(), "房间关闭中");
  EXPECT_TRUE(closing.disableCover->activeSelf());
  gaming.OnSelfButtonClicked(); // a toast, no join
  closing.OnMoreButtonClicked();
  EXPECT_TRUE(view->showWordsView->gameObject().activeSelf());
  EXPECT_FALSE(view->showWordsView->Go1->activeSelf()); // "#丙": the first name is empty
  EXPECT_EQ(view->showWordsView->Wd2->text(), "丙");
  EXPECT_FALSE(view->showWordsView->Go3->activeSelf());
  driver.Step(2);
  EXPECT_TRUE(searched.empty());
  closing.OnSelfButtonClicked(); // a join by number through the cloud
  driver.Step(3);
  EXPECT_EQ(searched, (std::vector<std::string>{"100000002"}));
}

TEST_F(RoomListViewTest, AnInvitationOnTheClipboardAsksAndIsClearedOnlyWhenNoRoomIsBusy) {
  Open();
  driver.platform.clipboard = "来玩[@123456789@]";
  view->OnApplicationFocus(true);
  driver.Step(2);
  EXPECT_EQ(driver.platform.clipboard, "");
  EXPECT_EQ(DialogText(), "是否加入来自分享的房间？");
  dialog->OnClickYes();
  driver.Step(4);
  EXPECT_EQ(searched, (std::vector<std::string>{"123456789"}));
  // The refusal is shown; until it is answered the join holds the screen, and the clipboard is left alone.
  EXPECT_EQ(DialogText(), "没有找到房间123456789");
  driver.platform.clipboard = "987654321";
  view->OnApplicationFocus(true);
  driver.Step(2);
  EXPECT_EQ(driver.platform.clipboard, "987654321");
  dialog->OnClickYes();
  driver.Step(2);

  // Credit below 50: the block dialog, never the question.
  TcbData::myPlayerData.Credit = 49;
  view->OnApplicationFocus(true);
  driver.Step(2);
  EXPECT_NE(DialogText().find("您的活跃分数不足50，无法进行游戏。"), std::string::npos);
  dialog->OnClickNo();
  driver.Step(2);
  EXPECT_EQ(searched.size(), 1u);

  // Any other text is cleared too and asks nothing.
  driver.platform.clipboard = "hello";
  view->OnApplicationFocus(true);
  driver.Step(2);
  EXPECT_EQ(driver.platform.clipboard, "");
  EXPECT_EQ(DialogText(), "");
}

TEST_F(RoomListViewTest, TheOfferComesOncePerDayAndTheRandomJoinFallsBackToARoomOfEight) {
  Open();
  TcbData::myPlayerData.Credit = 77;
  cloud->ReplyWith("cl_roomRandomJoinV2", R"({"suc":false,"msg":"没有可以加入的房间"})");
  view->TryRandomStartGame();
  driver.Step(2);
  EXPECT_EQ(DialogText(), RoomListView::kOfferText);
  dialog->doNotShowAgainToggle->SetIsOn(true);
  dialog->OnClickNo(); // "我知道了" on an offer: the random join goes on
  driver.Step(6);
  ASSERT_EQ(created.size(), 1u);
  // Before the official word lists arrive, the scene's identity offers only the default dictionary name.
  EXPECT_EQ(created[0], "8 false 随机词库");
  EXPECT_EQ(DialogText(), "创建房间失败");
  dialog->OnClickYes();
  driver.Step(2);
  EXPECT_FALSE(view->connectionCircle->IsOn()); // the busy circle is gone once the creation ends
  // Ticked today: no offer again.
  view->TryRandomStartGame();
  driver.Step(6);
  EXPECT_EQ(created.size(), 2u);
  dialog->OnClickYes();
  driver.Step(2);
  // Credit 74: the random join is blocked with 75.
  TcbData::myPlayerData.Credit = 74;
  view->TryRandomStartGame();
  driver.Step(2);
  EXPECT_NE(DialogText().find("您的活跃分数不足75，无法使用随机加入功能。"), std::string::npos);
  dialog->OnClickNo();
  driver.Step(4);
  EXPECT_EQ(created.size(), 2u);
}

TEST_F(RoomListViewTest, FiltersAreSavedAndRefreshTheListFromTheFirstPage) {
  Open();
  FilterRoomView& filter = *view->filterRoomView.Get();
  view->OnFilterBtClicked();
  driver.AdvanceTo(driver.Now() + 0.5);
  ASSERT_TRUE(filter.gameObject().activeSelf());
  filter.StatusDropdown->SetValue(2);
  filter.ModeDropdown->SetValue(1);
  EXPECT_EQ(settings.GetInt("statusFilter"), 2);
  EXPECT_EQ(settings.GetInt("modeFilter"), 1);
  filter.OnBgClicked();
  driver.AdvanceTo(driver.Now() + 0.5);
  EXPECT_FALSE(filter.gameObject().activeSelf());
  EXPECT_EQ(cursors, (std::vector<std::int32_t>{0, 0}));
  // Closing without a change fetches nothing.
  view->OnFilterBtClicked();
  driver.AdvanceTo(driver.Now() + 0.5);
  filter.OnBgClicked();
  driver.AdvanceTo(driver.Now() + 0.5);
  EXPECT_EQ(cursors.size(), 2u);
}

TEST_F(RoomListViewTest, ASearchedNumberIsScreenedBeforeTheJoin) {
  // The mask gives back `masked` (none: the service failed); the audit answers `code` with its message, or never.
  struct Case {
    std::optional<std::string> masked;
    std::optional<std::int32_t> code;
    const char* toast; // empty: it passed and the search went out
  };
  const Case cases[] = {
      {"123456789", 0, ""},
      {"12345****", 0, "输入内容涉及违规词汇"},
      {std::nullopt, 0, "无法使用屏蔽词过滤系统"},
      {"123456789", 7, "房间号含有敏感内容"},
      {"123456789", std::nullopt, "无法使用屏蔽词过滤系统"}, // no verdict: given up, not waited on for ever
  };
  Open();
  SearchRoomView& search = *view->searchRoomView.Get();
  for (const Case& c : cases) {
    SearchRoomView::filterText = [&c](std::string, WordFilter::Callback cb) -> Routine {
      cb(c.masked);
      co_return;
    };
    SearchRoomView::auditText = [&c](std::string, std::string, WordCheck::Callback cb) -> Routine {
      if (c.code) cb(*c.code, "房间号含有敏感内容");
      co_return;
    };
    searched.clear();
    view->OnSearchButtonClicked();
    driver.AdvanceTo(driver.Now() + 1);
    search.input->SetText("123456789");
    search.OnConfirm();
    // The outcome comes at once, or when the audit is given up.
    driver.StepUntil([&] { return !search.isSending; }, static_cast<int>((TextScreening::kAuditWaitSeconds + 1) * 64));
    SimpleAlertView* toast = SimpleAlertView::instance;
    const std::string shown = toast && toast->gameObject().activeSelf() ? std::string(toast->text->text()) : "";
    SimpleAlertView::Hide();
    EXPECT_FALSE(search.isSending) << c.toast;
    driver.AdvanceTo(driver.Now() + 1); // a join closes the dialog first
    if (*c.toast) {
      EXPECT_EQ(shown, c.toast);
      EXPECT_TRUE(searched.empty()) << c.toast;
    } else {
      EXPECT_EQ(searched, (std::vector<std::string>{"123456789"}));
    }
    if (dialog->gameObject().activeSelf()) dialog->OnClickYes(); // the refusal of the scripted search
    if (search.gameObject().activeSelf()) search.OnCancelClick();
    driver.AdvanceTo(driver.Now() + 1);
  }
  SearchRoomView::filterText = nullptr;
  SearchRoomView::auditText = nullptr;
}

} // namespace
} // namespace qb
