// End to end over loopback: the local room server seats the player, the main loop asks for the stage, and a
// game-state record pushed by the server reaches the main loop and switches the view.
#include "content/AvatarStorage.h"
#include "devserver/room/RoomServer.h"
#include "game/GameScene.h"
#include "shell/FirstRunTexts.h"
#include "room/NetClient.h"
#include "room/LocalServerConfig.h"
#include "room/RoomDataPersistentCache.h"
#include "room/UserInfo.h"
#include "room/Statics.h"
#include "engine/store/MemorySettingsStore.h"
#include "shell/Constants.h"
#include "room/RoomV3.h"
#include "tests/game/GameFlowFixture.h"
#include "tests/room/RoomTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace qb::test {
namespace {

// Runs the headless game scene against a room server on loopback in the same process, so a record
// crosses a real socket before the main loop sees it. The constructor starts the server, sets the
// player's identity and adds the client component; the test then starts the controller, reserves a
// seat, connects, and runs frames until each reply has had its effect. The scene tests further
// down do without this fixture: they build the whole scene with GameScene::Build and check the
// static instances while the engine lives and after it is gone.
class GameFlowIntegration : public GameFlowFixture {
protected:
  // Port 0 lets the system pick a free port, which the test reads back with server.Port(). The
  // base constructor has already reset the room statics, so the identity set here stays in place.
  GameFlowIntegration()
      : server({"127.0.0.1", 0}, test::FakeVerifier) {
    server.Start();
    server.RecordGameCommands(64);
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid-me"), ""};
    TcbData::GSToken = "token-uuid-me";
    UserInfo::userCustomName = "我";
    client = &driver->CreateObject("RoomClient").AddComponent<NetClient>();
    NetClient::DeleteRejoinInfo();
  }
  ~GameFlowIntegration() override { NetClient::DeleteRejoinInfo(); }

  // Compares the whole command text, so a difference in spacing or key order counts as not
  // received.
  bool ServerGot(const std::string& text) {
    for (const auto& command : server.GameCommands())
      if (command.text == text) return true;
    return false;
  }

  // Destroyed before the base destructor resets the engine, so the client component outlives the
  // server it was connected to.
  devserver::RoomServer server;
  NetClient* client = nullptr;
};

TEST_F(GameFlowIntegration, APushedRecordReachesTheMainLoopAndSwitchesTheView) {
  StartController();
  // The seat has to exist before the client connects. Connect2RoomServer returns an optional that
  // holds a value on failure, hence the ASSERT_FALSE.
  server.ReserveSeat(kMe, kRoom);
  ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", server.Port()).has_value());
  std::shared_ptr<RoomRecord> room;
  ASSERT_TRUE(driver.PollUntil([&] { return NetworkManager::TryGetCurrentRoom(room); }));
  EXPECT_EQ(room->id, kRoom);
  ASSERT_TRUE(driver.PollUntil([&] { return ServerGot(R"({"cmd":"GCS"})"); })) << "the main loop did not ask for the stage";

  // The server answers with the room's current state (the waiting stage); a later record then starts the game.
  ASSERT_TRUE(driver.PollUntil([&] { return controller->currentJson.contains(kRoom); }));
  // The server chose this start time, so the next record is dated relative to it: the pump drops a
  // record that does not start strictly later than the cached one.
  const std::int64_t waitingSince = controller->GetCurrentState(kRoom).StartServerUTC;
  Run(2); // the entry transition on the manual clock
  EXPECT_EQ(CallsOf("readyList.OnMyStateChanged"), std::vector<std::string>{"readyList.OnMyStateChanged:0"});
  ASSERT_TRUE(server.PushGameState(kRoom, Record(2, waitingSince + 1000)));
  ASSERT_TRUE(driver.PollUntil([&] { return controller->GetCurrentState(kRoom).Stage == GameState::Choosing; }));
  Run(2);
  EXPECT_EQ(CallsOf("paintView"), (std::vector<std::string>{"paintView.OnAboutToFadeInt:2", "paintView.FadeIn",
                                                           "paintView.OnMyStateChanged:2"}));
  EXPECT_FALSE(ViewNamed("readyList").gameObject().activeSelf());
  EXPECT_FALSE(manager->startMenu->gameObject().activeSelf());
  // The status flags were cleared after the state: the server echoes them back as 0.
  ASSERT_TRUE(driver.PollUntil([&] {
    auto snapshot = server.FindRoom(kRoom);
    return snapshot && !snapshot->players.empty() && snapshot->players[0].customPlayerStatus == 0;
  }));
}

// The first-run windows' texts of the repository, for the life of a test.
struct RepositoryTexts {
  // QUIBBO_SOURCE_DIR must be set in the environment, because its value goes straight into a
  // std::string.
  RepositoryTexts() {
    FirstRunTexts::instance =
        FirstRunTexts::Load(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/first_run_texts.json");
  }
  ~RepositoryTexts() { FirstRunTexts::instance.reset(); }
};

TEST(GameScene, BuildsAndRunsHeadlessWithTheMenuTransitions) {
  RepositoryTexts texts;
  CapturingLogSink log;
  log::SetStderrEnabled(false);
  {
    // The driver lives in its own block so that the engine is torn down before the null checks
    // below, while the log outside the block still captures what the teardown writes.
    FrameDriver driver;
    GameSceneOptions options;
    const std::string assets = std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/";
    options.avatarCataloguePath = assets + "avatar_catalogue.json";
    driver->AddScene(GameScene::kName, [&options](Scene& scene) { GameScene::Build(scene, options); });
    driver->LoadScene(GameScene::kName);
    driver.Step(3);
    ASSERT_NE(AvatarStorage::instance, nullptr);
    EXPECT_TRUE(AvatarStorage::instance->IsReady) << "the scene loads the avatar catalogue";
    EXPECT_EQ(AvatarStorage::GetBodyPartCount(AvatarSex::Female, AvatarBodyPart::Hair), 12);
    ASSERT_NE(GameStateController::instance, nullptr);
    EXPECT_TRUE(driver.StepUntil([] { return GameStateController::instance->GameReady(); }, 30));
    UIViewTransitionManager* manager = GameStateController::instance->transitionManager;
    ASSERT_NE(manager, nullptr);
    manager->TransitionFromStartMenuToRoomList();
    driver.AdvanceTo(driver.Now() + 1.5);
    EXPECT_TRUE(manager->roomList->gameObject().activeSelf());
    EXPECT_FALSE(manager->startMenu->gameObject().activeSelf());
    manager->OpenRoomSettings();
    driver.AdvanceTo(driver.Now() + 1);
    EXPECT_TRUE(manager->roomSettings->gameObject().activeSelf());
  }
  EXPECT_EQ(GameStateController::instance, nullptr);
  EXPECT_EQ(AvatarStorage::instance, nullptr);
  // Covers start-up, both menu transitions and the teardown; a failure prints the offending
  // message.
  for (const auto& entry : log.Entries()) EXPECT_LT(entry.level, LogLevel::Error) << entry.message;
  log::SetStderrEnabled(true);
}

// The room components live in the scene the program runs, and the room-player cache follows the engine's focus
// events: saved when the game goes to the background, loaded when the next game starts.
TEST(GameScene, HoldsTheRoomComponentsAndTheCacheSavesOnLosingFocusAndLoadsAtStart) {
  RepositoryTexts texts;
  CapturingLogSink log;
  log::SetStderrEnabled(false);
  // This test does not use the fixture, so it resets the statics itself, here and again at the
  // end.
  ResetRoomStatics();
  // One store serves both engine runs below, which is how the second run can read what the first
  // one saved. The current-store pointer is cleared before this local goes out of scope.
  MemorySettingsStore store;
  SettingsStore::SetCurrent(&store);
  GameSceneOptions options;
  options.avatarCataloguePath = std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json";
  auto room = std::make_shared<RoomRecord>();
  room->id = "4321";
  // Makes a new holder around the same RoomRecord each time, so changes to the player list carry
  // over between the two runs.
  auto enterRoom = [&] {
    NetworkManager::roomV3 = std::make_shared<RoomV3>();
    NetworkManager::roomV3->RoomInfo = room;
  };
  {
    FrameDriver driver;
    driver->AddScene(GameScene::kName, [&options](Scene& scene) { GameScene::Build(scene, options); });
    driver->LoadScene(GameScene::kName);
    driver.Step(3);
    ASSERT_NE(LocalServerConfig::Instance, nullptr);
    EXPECT_EQ(LocalServerConfig::Instance->Ip, "127.0.0.1");
    EXPECT_FALSE(UserInfo::userCustomName.empty()) << "the identity wakes with a placeholder name";
    EXPECT_EQ(UserInfo::dictionarySelection, std::vector<std::string>{Constants::DefaultDictDisplayName});
    ASSERT_NE(RoomDataPersistentCache::instance, nullptr);
    enterRoom();
    auto player = std::make_shared<RoomPlayerRecord>();
    player->id = "zelt-b";
    player->name = "乙";
    room->playerList.push_back(player);
    NetworkManager::TriggerOnJoinRoomV3({room, "zelt-b"});
    // A frame after the join shows that the join alone writes nothing; the key appears only with
    // the pause that follows.
    driver.Step();
    EXPECT_FALSE(store.HasKey(RoomDataPersistentCache::key));
    driver->SetPaused(true);
    EXPECT_TRUE(store.HasKey(RoomDataPersistentCache::key)) << "not saved on losing the focus";
    NetworkManager::roomV3.reset();
  }
  EXPECT_EQ(RoomDataPersistentCache::instance, nullptr);
  // The second run enters the same record, so the player is removed from it first. The name found
  // there then has to come from the stored cache and not from the room's player list.
  room->playerList.clear();
  {
    FrameDriver driver;
    driver->AddScene(GameScene::kName, [&options](Scene& scene) { GameScene::Build(scene, options); });
    driver->LoadScene(GameScene::kName);
    driver.Step(3);
    enterRoom();
    UserCache user;
    EXPECT_TRUE(RoomDataPersistentCache::TryFindUserFromCache("4321", "zelt-b", user)) << "not loaded at start";
    EXPECT_EQ(user.name, "乙");
  }
  ResetRoomStatics();
  SettingsStore::SetCurrent(nullptr);
  EXPECT_FALSE(log.Contains("", LogLevel::Error));
  log::SetStderrEnabled(true);
}

} // namespace
} // namespace qb::test
