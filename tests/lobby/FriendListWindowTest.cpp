// The friends window on the headless SDL renderer over a fake instant-messaging client: screenshots of the friend
// list and of a request (friends_list.png, friends_request.png), rows by presence, the badge, removals and
// their new choice, marks on the watched tab, a cancelled delete, and names from other players shown as text.
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/MemorySettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "content/AvatarCatalogueFile.h"
#include "content/AvatarStorage.h"
#include "content/AvatarUI.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextEscape.h"
#include "room/NetworkManager.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/FriendListWindow.h"
#include "online/IMUtil.h"
#include "online/TcbData.h"
#include "shell/ConnectionCircle.h"
#include "shell/DrawGameSettings.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/FakeImClient.h"

namespace qb {
namespace {

// Drives the friends window through its public handlers, one rendered frame at a time, and checks
// what it then shows or sends. Card and Friend make the raw profiles a friends service would
// deliver; the tests put them in the static FriendListContainer, open the panel and read the list
// rows and detail widgets back. Service replies are scripted on the fake client before the click
// that needs them, and the frames after a click let the pending work finish. Container, settings
// store and client are process-wide, so the fixture installs them in SetUp and clears them in
// TearDown. All card ages count back from this fixed server time.
constexpr std::int64_t kNow = 1'800'000'000;

// Builds the JSON status card that a friend publishes. The age is in the same unit as kNow, so
// Card(3600, ...) was last synced at kNow - 3600. An empty room leaves roomID unset. Stage and
// credit are narrowed to 8 bits, so keep them within 0 to 255.
std::string Card(std::int64_t age, std::optional<std::string> room, int stage, int credit, int likes = 12) {
  FriendRequestData card;
  card.lastSyncTime = kNow - age;
  card.roomID = std::move(room);
  card.gamingState = static_cast<std::uint8_t>(stage);
  card.credit = static_cast<std::uint8_t>(credit);
  card.likes = static_cast<std::uint64_t>(likes);
  card.golden = 3;
  card.silver = 1;
  // A look from the catalogue, when one is loaded: men for even credits, women for odd ones.
  card.representBase64 = AvatarStorage::RandomGenerate(credit % 2 == 0).ToBase64Str();
  return card.ToJson();
}

// The id goes in twice, as the profile's own identifier and inside the user profile, and the card
// travels there as plain text between nickname and city.
im::FriendProfile Friend(const std::string& id, const std::string& nick, const std::string& card,
                         const std::string& city = "上海") {
  im::FriendProfile f;
  f.friend_profile_identifier = id;
  f.friend_profile_user_profile = {id, nick, card, city};
  return f;
}

class FriendListWindowTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    FriendListContainer::Reset();
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.ZeltId = "me";
    fake->serverTime = kNow;
    IMUtil::Install(fake);
    // The path is taken from QUIBBO_SOURCE_DIR, which has to be set in the environment of the test
    // run.
    const auto catalogue =
        LoadAvatarCatalogueFile(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json");
    GameObject& avatars = engine->ActiveScene().CreateObject("Avatars");
    // The object stays inactive until its collections are assigned, so the storage is never active
    // without a catalogue. Cards made later by the tests draw their looks from it.
    avatars.SetActive(false);
    avatars.AddComponent<AvatarStorage>().allCollections = catalogue.collections;
    avatars.SetActive(true);
    Shot();
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    GameObject& object = ui::UiFactory::CreateStretched(*canvas, "FriendList");
    panel = &object.AddComponent<ui::CanvasGroup>();
    ui::UiFactory::CreatePanel(object, "Card", ui::theme::kSurface, ui::theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                               {1080 - 2 * ui::theme::kSpaceLarge, 1400});
    // The panel is hidden before the window is built on it, so a test can fill the container first
    // and have Open show the finished data.
    object.SetActive(false);
    DialogMasks& masks = DialogMasks::Build(*canvas);
    dialog = &ErrorDialog::Build(*canvas, masks);
    ConnectionCircle& circle = ConnectionCircle::Build(*canvas, masks);
    GameObject& flow = engine->ActiveScene().CreateObject("Flow");
    // The transition manager is only needed as a reference for Build; its object is never
    // activated here.
    flow.SetActive(false);
    transitions = &flow.AddComponent<UIViewTransitionManager>();
    window = &FriendListWindow::Build(*panel, *transitions, *dialog, circle);
  }
  // The scene goes down while the settings store is still current. The store pointer is cleared
  // afterwards because the store is a member of this fixture and dies with it. Resetting the
  // container keeps friends and requests out of the next test.
  void TearDown() override {
    IMUtil::Uninstall();
    FriendListContainer::Reset();
    ScreenshotTest::TearDown();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }

  void Open() {
    panel->gameObject().SetActive(true);
    Shot();
  }
  // One friend for each presence: amy is fresh, in room 123 at stage 3 (playing); bo is fresh, in
  // room 456 at stage 0 (waiting); cai is fresh without a room (idle); dan synced 3600 ago
  // (offline). Only bo is marked as watched.
  void FillFriends() {
    FriendListContainer::SyncFriendData({Friend("amy", "阿美", Card(20, "123", 3, 95)),
                                         Friend("bo", "小波", Card(20, "456", 0, 70)),
                                         Friend("cai", "菜菜", Card(5, std::nullopt, 0, 55)),
                                         Friend("dan", "丹丹", Card(3600, std::nullopt, 0, 88))},
                                        true);
    FriendListContainer::MarkFriend("bo", true);
  }
  // Returns the cells the recycling list has active now, not one per data entry. The cast is
  // unchecked and relies on this list holding only FriendListNode cells. Fetch the rows again
  // after a change, since a cell can be reused for another friend.
  std::vector<const FriendListNode*> Rows() {
    std::vector<const FriendListNode*> rows;
    for (auto* cell : window->listView->thisScroller->ActiveCellViews())
      rows.push_back(static_cast<const FriendListNode*>(cell));
    return rows;
  }
  // Gives null when no active cell shows this id, so a friend that is in the data but has no cell
  // is not found either.
  const FriendListNode* Row(const std::string& id) {
    for (const auto* row : Rows())
      if (row->FriendID() == id) return row;
    return nullptr;
  }
  // Switches tabs through the toggle itself and then runs a frame. The tests use 0 for all
  // friends, 1 for watched ones and 2 for requests; an index past the last tab throws.
  void ChooseTab(int type) {
    window->tabs.at(static_cast<std::size_t>(type))->toggle->SetIsOn(true);
    Shot();
  }
  void Save(const char* name) {
    SdlImageCodec codec;
    // Shot() renders one more frame, so the picture is a frame later than the state before the
    // call. A failed assertion here leaves only Save, and the calling test goes on.
    ASSERT_TRUE(codec.SavePng(Shot(), name));
  }

  MemorySettingsStore store;
  // Shared with IMUtil; the fixture keeps its own pointer so that tests can script replies and
  // read the recorded calls.
  std::shared_ptr<test::FakeImClient> fake = std::make_shared<test::FakeImClient>();
  // These pointers refer to objects in the scene, which owns them. They are valid from SetUp until
  // the base TearDown.
  ui::CanvasGroup* panel = nullptr;
  ErrorDialog* dialog = nullptr;
  UIViewTransitionManager* transitions = nullptr;
  FriendListWindow* window = nullptr;
};

TEST_F(FriendListWindowTest, FriendListShowsPresenceMarksAndTheChosenFriend) {
  FillFriends();
  FriendListContainer::AddNewFriendRequest({"game", Card(0, std::nullopt, 0, 80), "eve", "伊芙"});
  Open();
  // Gives opening animations time to end, so the picture shows the window at rest.
  for (int i = 0; i < 40; ++i) Shot();
  Save("friends_list.png");

  // A room on the card is not enough for the go button: amy has one but is playing, so only bo,
  // who is waiting, can be joined.
  struct Expect {
    const char* id;
    const char* state;
    bool go;
  } expected[] = {{"amy", "游戏中", false}, {"bo", "等待中", true}, {"cai", "闲逛中", false}, {"dan", "离线中", false}};
  for (const auto& e : expected) {
    const FriendListNode* row = Row(e.id);
    ASSERT_NE(row, nullptr) << e.id;
    EXPECT_EQ(row->stateText->text(), e.state) << e.id;
    EXPECT_EQ(row->goButton->interactable, e.go) << e.id;
  }
  EXPECT_TRUE(Row("bo")->markIcon->gameObject().activeSelf());
  EXPECT_FALSE(Row("amy")->markIcon->gameObject().activeSelf());
  EXPECT_TRUE(Row("dan")->avatarUI->IsGrayscale());
  EXPECT_FALSE(Row("amy")->avatarUI->IsGrayscale());
  // The first friend is chosen: name, city, the friend's buttons; the badge counts the one request.
  EXPECT_EQ(FriendListWindow::CurrentEditingFriendID, "amy");
  EXPECT_EQ(window->userNameText->text(), "阿美");
  EXPECT_EQ(window->avatarUI->tx_city->text(), "上海");
  EXPECT_EQ(window->userGoldText->text(), "3");
  EXPECT_TRUE(window->deleteButton->gameObject().activeSelf());
  EXPECT_FALSE(window->acceptButton->gameObject().activeSelf());
  EXPECT_TRUE(window->acceptNode->activeSelf());
  EXPECT_EQ(window->acceptText->text(), "1");
}

TEST_F(FriendListWindowTest, RequestTabShowsTheRequestWithoutCityAndAnswersIt) {
  // Friends are loaded as well, so the checks on the request tab also show that the two lists stay
  // apart.
  FillFriends();
  FriendListContainer::AddNewFriendRequest({"game", Card(0, std::nullopt, 0, 80), "eve", "伊芙"});
  FriendListContainer::AddNewFriendRequest({"game", Card(0, std::nullopt, 0, 40), "fay", "<b>菲</b>"});
  Open();
  ChooseTab(2);
  for (int i = 0; i < 40; ++i) Shot();
  Save("friends_request.png");
  EXPECT_EQ(FriendListWindow::CurrentEditingFriendID, "eve");
  EXPECT_EQ(window->avatarUI->tx_city->text(), "") << "a request shows no city";
  EXPECT_TRUE(window->acceptButton->gameObject().activeSelf());
  EXPECT_FALSE(window->deleteButton->gameObject().activeSelf());
  EXPECT_FALSE(Row("eve")->friendOnlyPart->gameObject().activeSelf());
  // Another player's markup is shown as text.
  EXPECT_EQ(Row("fay")->userNameText->text(), ui::EscapeRichText("<b>菲</b>"));

  // Rejecting answers the service and drops the row; the next one is chosen.
  fake->replies["Respond"] = {0, "", R"({"friend_result_code":0})"};
  // The reply was scripted above; the frames that follow let the answer come back and the list
  // drop eve.
  window->OnRejectFriendClicked();
  for (int i = 0; i < 4; ++i) Shot();
  EXPECT_EQ(fake->Count("Respond"), 1);
  EXPECT_EQ(fake->calls.back().text, "reject");
  EXPECT_EQ(window->listView->GetUsingDataSource(), std::vector<std::string>{"fay"});
  EXPECT_EQ(FriendListWindow::CurrentEditingFriendID, "fay");
  EXPECT_EQ(window->acceptText->text(), "1");
}

TEST_F(FriendListWindowTest, RemovingRowsChoosesTheNextAndUnmarkingOnTheWatchedTabDropsIt) {
  FillFriends();
  // With bo already marked by FillFriends, the watched tab holds three rows.
  FriendListContainer::MarkFriend("cai", true);
  FriendListContainer::MarkFriend("dan", true);
  Open();
  ChooseTab(1);
  ASSERT_EQ(window->listView->GetUsingDataSource(), (std::vector<std::string>{"bo", "cai", "dan"}));
  // Picks the last row, index 2. Once dan is gone only indexes 0 and 1 are left, so the choice has
  // to fall back to cai.
  window->BeginEditFriend(std::string("dan"), true);
  window->OnMarkOffFriendClicked();
  EXPECT_EQ(window->listView->GetUsingDataSource(), (std::vector<std::string>{"bo", "cai"}));
  EXPECT_EQ(FriendListWindow::CurrentEditingFriendID, "cai") << "the last row gone: the new last is chosen";

  // On the all-friends tab unmarking only hides the mark.
  ChooseTab(0);
  // Still marked from the setup, bo loses the mark here, yet all four rows remain and the button
  // for marking is offered again.
  window->BeginEditFriend(std::string("bo"), true);
  window->OnMarkOffFriendClicked();
  Shot();
  EXPECT_EQ(window->listView->GetUsingDataSource().size(), 4u);
  EXPECT_FALSE(Row("bo")->markIcon->gameObject().activeSelf());
  EXPECT_TRUE(window->markOnButton->gameObject().activeSelf());
}

TEST_F(FriendListWindowTest, CancelledDeleteSendsNothingAndAConfirmedOneDropsTheFriend) {
  FillFriends();
  Open();
  // The click only opens the question; a request may go out only after the dialog is answered.
  window->OnDeleteFriendClicked();
  Shot();
  dialog->OnClickNo();
  for (int i = 0; i < 3; ++i) Shot();
  EXPECT_EQ(fake->Count("DeleteFriends"), 0);

  fake->replies["DeleteFriends"] = {0, "", R"([{"friend_result_code":0}])"};
  // A default reply for the text message, so that call is answered too.
  fake->replies["SendText"] = {};
  window->OnDeleteFriendClicked();
  Shot();
  dialog->OnClickYes();
  for (int i = 0; i < 6; ++i) Shot();
  EXPECT_EQ(fake->Count("DeleteFriends"), 1);
  EXPECT_EQ(fake->calls.back().text, "2");
  EXPECT_FALSE(NetworkManager::HasFriend("amy"));
  // The first row, amy, was chosen on opening and deleted, so bo moves up to the front and becomes
  // the choice.
  EXPECT_EQ(window->listView->GetUsingDataSource().front(), "bo");
  EXPECT_EQ(FriendListWindow::CurrentEditingFriendID, "bo");
}

TEST_F(FriendListWindowTest, GoButtonJoinsTheRoomOnTheWaitingFriendsCard) {
  DrawGameSettings::instance = std::make_unique<DrawGameSettings>(); // rooms through the cloud functions
  std::vector<std::string> searched;
  // Stands in for the room search: it notes the number asked for and refuses, so the test ends at
  // the dialog and no room is entered.
  NetworkManager::roomCloud.SearchRoom = [&](const std::string& roomID) {
    searched.push_back(roomID);
    return MakeCompletedAsync(SearchRoomResponse{false, "房间已满", "", 0});
  };
  FillFriends();
  Open();
  const FriendListNode* bo = Row("bo");
  ASSERT_NE(bo, nullptr);
  // Rows are handed out as const for reading, while the click handler is not const.
  const_cast<FriendListNode*>(bo)->OnGoToRoomClicked();
  for (int i = 0; i < 4; ++i) Shot();
  EXPECT_EQ(searched, std::vector<std::string>{"456"});
  EXPECT_EQ(dialog->messageText->text(), "房间已满") << "the refusal is shown";
  // The handler refers to the local vector, so it must be removed before this test returns.
  NetworkManager::roomCloud = {};
  DrawGameSettings::instance.reset();
}

TEST_F(FriendListWindowTest, BadgeCountsAtMostNinetyNine) {
  std::vector<im::FriendAddPendencyInfo> requests;
  // The ids p0 to p149 are all different, so 150 separate requests stand behind a badge that reads
  // 99.
  for (int i = 0; i < 150; ++i) requests.push_back({"game", Card(0, std::nullopt, 0, 80), fmt::format("p{}", i), "P"});
  FriendListContainer::SyncFriendPendingData(requests, true);
  Open();
  EXPECT_EQ(window->acceptText->text(), "99");
  // With no requests left the badge node itself is hidden on the next frame, instead of showing 0.
  FriendListContainer::Reset();
  Shot();
  EXPECT_FALSE(window->acceptNode->activeSelf());
}

} // namespace
} // namespace qb
