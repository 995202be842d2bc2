// The start menu: the agreement gate in front of every entry (stored once passed, never cleared), the two community
// links without it, the request badge, the agreement line hidden with the start button; and its screenshot
// (start_menu.png).
#include "lobby/StartMenuView.h"
#include "content/WorkShopView.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/SettingsStore.h"
#include "game/UIViewTransitionManager.h"
#include "online/FriendListContainer.h"
#include "platform/store_sdk/StoreSdk.h"
#include "shell/AgeTipsWindow.h"
#include "shell/AgreementWindows.h"
#include "shell/DialogMasks.h"
#include "shell/DrawGameSettings.h"
#include "shell/FirstRunTexts.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace qb {
namespace {

// The packaged texts and settings of the repository, for the life of a test.
struct RepositoryAssets {
  RepositoryAssets() {
    // QUIBBO_SOURCE_DIR must be set before the tests run, because a std::string can't be built
    // from the null pointer getenv gives for a missing variable.
    const std::string assets = std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/";
    FirstRunTexts::instance = FirstRunTexts::Load(assets + "first_run_texts.json");
    DrawGameSettings::instance = DrawGameSettings::Load(assets + "game_settings.json");
  }
  // Both instances are static, so they are dropped here to keep one test's texts and settings out
  // of the next.
  ~RepositoryAssets() {
    FirstRunTexts::instance.reset();
    DrawGameSettings::instance.reset();
  }
};

// The menu with the view manager it leads into and its two windows.
struct MenuScene {
  // The order follows the dependencies: both windows need the masks, and the menu needs the
  // manager, the windows and the workshop. The manager's link back to the menu can only be set
  // once the menu exists.
  explicit MenuScene(Scene& scene, GameObject& canvas) {
    DialogMasks& masks = DialogMasks::Build(canvas);
    AgreementWindows& agreement = AgreementWindows::Build(canvas, masks);
    AgeTipsWindow& tips = AgeTipsWindow::Build(canvas, masks);
    GameObject& flow = scene.CreateObject("Flow");
    manager = &flow.AddComponent<UIViewTransitionManager>();
    workShop = &WorkShopView::Build(canvas);
    view = &StartMenuView::Build(canvas, *manager, agreement, tips, *workShop);
    manager->startMenu = view->gameObject().GetComponent<ui::CanvasGroup>();
    GameObject& rooms = ui::UiFactory::CreateStretched(canvas, "RoomList");
    // An empty object with a canvas group is enough for the manager to lead to. It starts
    // inactive, so finding it active later proves that a transition took place.
    manager->roomList = &rooms.AddComponent<ui::CanvasGroup>();
    rooms.SetActive(false);
  }
  // Plain pointers to objects of the scene; they own nothing and are valid only while that scene
  // lives.
  UIViewTransitionManager* manager = nullptr;
  WorkShopView* workShop = nullptr;
  StartMenuView* view = nullptr;
};

class StartMenu : public ::testing::Test {
protected:
  // The agreement key, the friend requests and the store pages outlive a single test, so each is
  // cleared before and again after it. Every test thus begins as a first launch unless it sets
  // something itself.
  void SetUp() override {
    SettingsStore::Current().DeleteKey(StartMenuView::kAgreedKey);
    FriendListContainer::Reset();
    store::StoreSdk::Reset();
  }
  void TearDown() override {
    SettingsStore::Current().DeleteKey(StartMenuView::kAgreedKey);
    FriendListContainer::Reset();
    store::StoreSdk::Reset();
  }
  // Kept apart from SetUp so that a test can first store an agreement, add requests or set the
  // community pages, and the menu then starts with them. The one step gives the new objects their
  // first frame.
  void Build() {
    GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
    menu = std::make_unique<MenuScene>(driver->ActiveScene(), canvas);
    driver.Step();
  }
  // Valid only after Build, since menu is null until then.
  GameObject& RoomList() { return menu->manager->roomList->gameObject(); }

  // Declared first, so the texts and settings are loaded before the driver and the menu exist and
  // are released after both are gone.
  RepositoryAssets assets;
  test::FrameDriver driver;
  std::unique_ptr<MenuScene> menu;
};

TEST_F(StartMenu, EveryEntryAsksForTheTickUntilItIsGivenAndTheAgreementIsKept) {
  Build();
  StartMenuView& view = *menu->view;
  EXPECT_FALSE(view.privacyToggle->isOn()) << "a first launch";
  // The resting position is taken before any click, as both the shake and the return are measured
  // against it.
  const Vector2 rest = view.privacyRectTransform->anchoredPosition();
  // The handlers share one signature, so one loop can send each entry through the same refusal.
  for (auto entry : {&StartMenuView::OnStartGameClicked, &StartMenuView::OnShowFriendListClicked,
                     &StartMenuView::OnShowAppearanceButtonClicked, &StartMenuView::OnWorkShopClicked}) {
    (view.*entry)();
    // Three frames land in the middle of the shake and thirty more see it finished, so the next
    // entry starts from rest again.
    driver.Step(3);
    EXPECT_NE(view.privacyRectTransform->anchoredPosition(), rest) << "the agreement line shakes";
    driver.Step(30);
    EXPECT_EQ(view.privacyRectTransform->anchoredPosition(), rest) << "and comes back to rest";
  }
  EXPECT_FALSE(RoomList().activeSelf()) << "no entry led anywhere";
  EXPECT_FALSE(menu->workShop->gameObject().activeSelf());
  EXPECT_FALSE(SettingsStore::Current().HasKey(StartMenuView::kAgreedKey));

  view.privacyToggle->SetIsOn(true);
  EXPECT_FALSE(SettingsStore::Current().HasKey(StartMenuView::kAgreedKey)) << "ticking alone stores nothing";
  // Passing the gate is what stores the agreement, so the value is there right after the click,
  // while the room list needs the frames below to appear.
  view.OnStartGameClicked();
  EXPECT_EQ(SettingsStore::Current().GetInt(StartMenuView::kAgreedKey, 0), 1);
  driver.Step(60);
  EXPECT_TRUE(RoomList().activeSelf()) << "the start button leads to the room list";

  // Unticked again: the entries refuse, and the stored agreement stays.
  view.privacyToggle->SetIsOn(false);
  EXPECT_FALSE(view.ForceUserPrivacyAgreement());
  EXPECT_EQ(SettingsStore::Current().GetInt(StartMenuView::kAgreedKey, 0), 1);
}

TEST_F(StartMenu, AnAgreedPlayerFindsTheBoxTickedAndTheGlowOff) {
  // Stored before Build, because the menu has to find the agreement when it starts.
  SettingsStore::Current().SetInt(StartMenuView::kAgreedKey, 1);
  Build();
  EXPECT_TRUE(menu->view->privacyToggle->isOn());
  EXPECT_FALSE(menu->view->toggleGlow->gameObject().activeSelf());
}

TEST_F(StartMenu, TheCommunityLinksNeedNoTickAndOpenTheStorePages) {
  // The box stays unticked throughout this test, so two opened pages show that neither link goes
  // through the gate.
  store::StoreSdk::SetCommunityPages("http://127.0.0.1:8998/bbs", "http://127.0.0.1:8998/bbs/group/");
  Build();
  menu->view->OpenBbs();
  menu->view->JoinQQGroup();
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  ASSERT_TRUE(settings);
  ASSERT_EQ(driver.platform.openedUrls.size(), 2u);
  EXPECT_EQ(driver.platform.openedUrls[0], "http://127.0.0.1:8998/bbs");
  // The group's address is the configured prefix with the key from the packaged settings appended.
  EXPECT_EQ(driver.platform.openedUrls[1], "http://127.0.0.1:8998/bbs/group/" + settings->QQGroupKey);
}

TEST_F(StartMenu, TheBadgeCountsPendingRequestsUpToNinetyNine) {
  // Zero gives an empty text, and 150 is cut to a plain "99" with no plus sign.
  for (const auto& [count, text] : {std::pair{0, ""}, std::pair{1, "1"}, std::pair{99, "99"}, std::pair{150, "99"}})
    EXPECT_EQ(StartMenuView::BadgeText(count), text) << count;
  for (int i = 0; i < 3; ++i) {
    im::FriendAddPendency request;
    // The identifiers end in 0, 1 and 2, so these are three different requests and the badge must
    // read 3.
    request.friend_add_pendency_identifier = "zelt-00000000000" + std::to_string(i);
    FriendListContainer::AddNewFriendRequest(request);
  }
  Build();
  EXPECT_TRUE(menu->view->friendRequestNote->activeSelf());
  EXPECT_EQ(menu->view->friendRequestNoteCountText->text(), "3");
}

TEST_F(StartMenu, TheAgreementLineIsHiddenWhileTheStartButtonIs) {
  Build();
  StartMenuView& view = *menu->view;
  EXPECT_EQ(view.privacyCanvasGroup->alpha, 1);
  view.startButton->gameObject().SetActive(false); // as during start-up
  // The line follows the button during a frame, not at the SetActive call, so each change needs a
  // step before the alpha is read.
  driver.Step();
  EXPECT_EQ(view.privacyCanvasGroup->alpha, 0);
  view.startButton->gameObject().SetActive(true);
  driver.Step();
  EXPECT_EQ(view.privacyCanvasGroup->alpha, 1);
}

class StartMenuScreenshot : public ui::test::ScreenshotTest {
protected:
  // Loaded when the fixture is constructed, and so before the test body builds the menu.
  RepositoryAssets assets;
};

TEST_F(StartMenuScreenshot, TheReadyStartMenu) {
  // Removes any stored agreement, so the picture shows the menu of a first launch.
  SettingsStore::Current().DeleteKey(StartMenuView::kAgreedKey);
  FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
  MenuScene menu(engine->ActiveScene(), *canvas);
  for (int i = 0; i < 30; ++i) Shot();
  const qb::Image shot = Shot();
  // Saved before the pixels are examined, so a failed colour check still leaves the picture to
  // look at.
  ASSERT_TRUE(SdlImageCodec().SavePng(shot, "start_menu.png"));
  // The three entries (coral, blue, blue), the yellow links and the agreement line's text below them.
  const Rgba8 start = shot.GetPixel(170, 420);
  EXPECT_GT(start.r, start.b);
  const Rgba8 friends = shot.GetPixel(170, 500);
  EXPECT_GT(friends.b, friends.r);
  EXPECT_GT(Inked(shot, 90, 775, 380, 805), 200) << "the agreement line";
}

} // namespace
} // namespace qb
