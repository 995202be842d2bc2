// The start-up sequence of the controller (signed out, as the scene tests and the scripted players run it): the
// entries hidden behind a status line until the game is ready, the wait for the boot overlay, the rejoin offer
// and its answers, the start-up notice shown once; and the notice's version read from the word-list reply.
#include "engine/store/SettingsStore.h"
#include "room/NetClient.h"
#include "shell/BroadcastWindow.h"
#include "shell/Constants.h"
#include "shell/LogoSceneController.h"
#include "tests/game/GameFlowFixture.h"

namespace qb::test {
namespace {

// Each test first prepares the stored settings and static values, then activates the controller's
// object, which starts the sequence, and steps frames until a dialog, a window or GameReady()
// shows how far it has come. Dialogs are answered by calling their click handlers directly. The
// settings store and the statics of BroadcastWindow and TcbData outlive a test, so the fixture
// clears its two keys before and after and resets those statics at the end. The last test checks
// the reading of the notice alone, without a controller or frames.
class StartUpSequence : public GameFlowFixture {
protected:
  StartUpSequence() {
    GameObject& root = *controller->gameObject().parent();
    entry = &root.CreateChild("StartGame");
    status = &root.CreateChild("LaunchingText");
    statusText = &status->AddComponent<ui::Label>();
    controller->startMenuButtons = {Handle<GameObject>(entry)};
    controller->launchingTextRoot = status;
    controller->launchingText = statusText;
    SettingsStore::Current().DeleteKey(NetClient::RejoinKey);
    SettingsStore::Current().DeleteKey(BroadcastWindow::kReadVersionKey);
  }
  // The clean-up sits in the destructor because googletest destroys the fixture even when a failed
  // ASSERT has left the test body early.
  ~StartUpSequence() override {
    SettingsStore::Current().DeleteKey(NetClient::RejoinKey);
    SettingsStore::Current().DeleteKey(BroadcastWindow::kReadVersionKey);
    BroadcastWindow::version = -1;
    BroadcastWindow::message.reset();
    TcbData::myPlayerData.Credit = 0;
  }
  // Needs the dialog active as well as the text, since a closed dialog can still hold its last
  // message; a part of the message is enough to match.
  bool DialogShows(const std::string& text) {
    return dialog->gameObject().activeSelf() && dialog->messageText->text().find(text) != std::string::npos;
  }

  GameObject* entry = nullptr;
  GameObject* status = nullptr;
  ui::Label* statusText = nullptr;
};

TEST_F(StartUpSequence, TheEntriesWaitBehindTheStatusLineUntilTheOverlayHasGone) {
  GameObject& overlayObject = controller->gameObject().parent()->CreateChild("Overlay");
  controller->logoOverlay = &overlayObject.AddComponent<LogoSceneController>();
  LogoSceneController::isFromLogoScene = true; // the overlay's own routine waits; the test ends it instead
  LogoSceneController::healthyFullyShowedTime = 1e9;
  controller->gameObject().SetActive(true);
  driver.Step(20);
  EXPECT_FALSE(controller->GameReady()) << "the start-up waits for the overlay";
  EXPECT_FALSE(entry->activeSelf());
  EXPECT_TRUE(status->activeSelf());
  // Deactivating the overlay's object is what lets the waiting start-up go on.
  overlayObject.SetActive(false);
  EXPECT_TRUE(driver.StepUntil([&] { return controller->GameReady(); }, 30));
  EXPECT_TRUE(entry->activeSelf());
  EXPECT_FALSE(status->activeSelf());
  LogoSceneController::isFromLogoScene = false;
}

TEST_F(StartUpSequence, TheRejoinOfferLeavesTheRoomWhenDeclined) {
  SettingsStore::Current().SetString(NetClient::RejoinKey, "4321|127.0.0.1|9000|11");
  controller->gameObject().SetActive(true);
  // An ASSERT, because the click below means nothing unless this question is open.
  ASSERT_TRUE(driver.StepUntil([&] { return DialogShows("要返回上次所在的房间继续游戏吗？"); }, 30));
  EXPECT_EQ(controller->LaunchingStatus(), "正在检查房间列表");
  EXPECT_FALSE(controller->GameReady());
  dialog->OnClickNo();
  EXPECT_TRUE(driver.StepUntil([&] { return controller->GameReady(); }, 60));
  EXPECT_TRUE(NetClient::GetRejoinInfo().empty()) << "a declined offer forgets the room";
}

TEST_F(StartUpSequence, ARejoinAcceptedWithTooLittleCreditShowsTheCreditDialogInstead) {
  SettingsStore::Current().SetString(NetClient::RejoinKey, "4321|127.0.0.1|9000|11");
  // One below the minimum, the nearest value that has to be refused.
  TcbData::myPlayerData.Credit = Constants::MinCreditAllowManullyJoin - 1;
  controller->gameObject().SetActive(true);
  ASSERT_TRUE(driver.StepUntil([&] { return DialogShows("要返回上次所在的房间继续游戏吗？"); }, 30));
  dialog->OnClickYes();
  // The same dialog object now asks a second question, so its text, not its being open, tells the
  // two apart.
  ASSERT_TRUE(driver.StepUntil([&] { return DialogShows("活跃分数不足"); }, 10));
  EXPECT_FALSE(controller->GameReady()) << "the start-up waits for the credit dialog's answer";
  EXPECT_FALSE(NetClient::GetRejoinInfo().empty()) << "no rejoin was made";
  dialog->OnClickNo();
  EXPECT_TRUE(driver.StepUntil([&] { return controller->GameReady(); }, 30));
}

TEST_F(StartUpSequence, TheNoticeIsShownOnceAndHoldsTheStartUpUntilConfirmed) {
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
  DialogMasks& masks = DialogMasks::Build(canvas);
  BroadcastWindow& window = BroadcastWindow::Build(canvas, masks, *input);
  controller->broadcastWindow = &window;
  // The constructor deleted the read-version key, so version 2 counts as unread here.
  BroadcastWindow::version = 2;
  BroadcastWindow::message = "欢迎";
  controller->gameObject().SetActive(true);
  ASSERT_TRUE(driver.StepUntil([&] { return window.gameObject().activeSelf(); }, 30));
  // Further frames with the window open show that the start-up does not move on by itself.
  driver.Step(40);
  EXPECT_FALSE(controller->GameReady());
  window.Confirmed();
  EXPECT_TRUE(driver.StepUntil([&] { return controller->GameReady(); }, 30));
  // The fallback of -1 differs from 2, so this passes only if confirming has stored the version.
  EXPECT_EQ(SettingsStore::Current().GetInt(BroadcastWindow::kReadVersionKey, -1), 2);
}

TEST(StartUpNotice, TheVersionInBracketsIsReadAndAnythingElseIsVersionZero) {
  struct Case {
    const char* notice;
    std::int32_t version;
    const char* message;
  };
  // Only a number in closed brackets at the very start is cut off: "[12]" gives 12 and leaves the
  // rest. Letters, empty or unclosed brackets, and brackets further in give 0 and keep the whole
  // text.
  for (const Case& c : {Case{"[12]今晚维护", 12, "今晚维护"}, Case{"[ab]今晚维护", 0, "[ab]今晚维护"},
                        Case{"今晚[3]维护", 0, "今晚[3]维护"}, Case{"[7", 0, "[7"}, Case{"[]x", 0, "[]x"}}) {
    // Starting from -1 shows that a resulting 0 was really written and not left over from the case
    // before.
    BroadcastWindow::version = -1;
    BroadcastWindow::message.reset();
    TcbUtil::WordsInfo words;
    words.notice = c.notice;
    GameStateController::OnWordsInfo(words);
    EXPECT_EQ(BroadcastWindow::version, c.version) << c.notice;
    EXPECT_EQ(BroadcastWindow::message.value_or("(none)"), c.message) << c.notice;
  }
  BroadcastWindow::version = -1;
  BroadcastWindow::message.reset();
  GameStateController::OnWordsInfo(TcbUtil::WordsInfo{});
  EXPECT_EQ(BroadcastWindow::version, -1) << "an empty notice changes nothing";
  EXPECT_FALSE(BroadcastWindow::message);
}

} // namespace
} // namespace qb::test
