// Three lobby players, one client process each with its own profile folder, find rooms against one local backend
// (the cloud side with the room functions and the room server that seats only reserved players, in this process):
// a room made, listed under each filter, joined by its number, from an invitation on the clipboard and at random,
// then refused when full, and a random join with no room to take making a public room of eight; and an advert, an
// item bought and worn and a new name of one player, seen on that player's seat by the other in their room.
#include "devserver/cloud/RoomFunctions.h"
#include "devserver/game/RelayRooms.h"
#include "devserver/room/ReservedSeating.h"
#include "devserver/room/RoomServer.h"
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qb {
namespace {

using test::ReportLines;

class RoomFinding : public ::testing::Test {
protected:
  // `withGame`: the room server also runs the game rounds, whose records show the waiting room.
  explicit RoomFinding(bool withGame = false)
      : backend({.gameSettings = true, .beforeStart = [this, withGame](test::LocalBackend& b) {
                   seating = std::make_unique<devserver::ReservedSeating>(*b.rooms, "127.0.0.1");
                   seating->Install();
                   functions = std::make_unique<devserver::RoomFunctions>(*seating);
                   functions->Register(*b.cloud);
                   if (withGame) b.rooms->SetGame(std::make_shared<devserver::RelayRooms>(devserver::GameTimes{}, 7));
                 }}) {
    backend.rooms->Start();
    backend.WriteClientSettings(settings);
  }

  // The player's environment: its own XDG folders under its profile folder, and the clients' settings.
  std::vector<std::string> Environment(const std::filesystem::path& profile) const {
    std::vector<std::string> env = test::PlayerEnvironment(settings);
    env.insert(env.end(), {"XDG_CONFIG_HOME=" + (profile / "config").string(),
                           "XDG_DATA_HOME=" + (profile / "data").string(),
                           "XDG_STATE_HOME=" + (profile / "state").string()});
    return env;
  }

  std::unique_ptr<test::ChildProcess> Player(const std::string& id, const std::string& steps) {
    const std::filesystem::path out = home.path() / id;
    auto child = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(backend.cloud->Port()),
                                 "--zelt-id", id, "--profile", out.string(), "--lobby", steps, "--limit", "400"},
        Environment(out));
    EXPECT_TRUE(child->Started());
    return child;
  }

  static void ExpectExit(test::ChildProcess& child, const char* who) {
    const std::optional<int> status = child.WaitForExit(std::chrono::seconds(450));
    ASSERT_TRUE(status.has_value()) << who << " did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << who << " status " << *status << ":\n"
                                                                   << child.Output();
  }

  test::TempDir home;
  const std::filesystem::path settings = home.path() / "game_settings.json";
  // Made before the cloud side starts, so declared before the backend (and destroyed after it has stopped).
  std::unique_ptr<devserver::ReservedSeating> seating;
  std::unique_ptr<devserver::RoomFunctions> functions;
  test::LocalBackend backend;
};

TEST_F(RoomFinding, AScriptedPlayerEndsCleanlyWhenTerminated) {
  auto player = Player("waiter", "wait " + (home.path() / "never").string());
  // Bounded polling of the player's process: its report is opened once its scene runs.
  const std::filesystem::path report = home.path() / "waiter" / "report.txt";
  for (int i = 0; i < 1200 && !std::filesystem::exists(report); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(report)) << player->Output();
  player->Signal(SIGTERM);
  const std::optional<int> status = player->WaitForExit(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 5) << *status << ":\n" << player->Output();
  EXPECT_NE(test::PlayerLog(home.path() / "waiter").find("scripted player waiter: asked to end"), std::string::npos);
}

TEST_F(RoomFinding, ThreePlayersMakeListSearchJoinAndAreRefused) {
  const std::filesystem::path created = home.path() / "created", release = home.path() / "release";
  auto owner = Player("owner", "open|create|touch " + created.string() + "|wait " + release.string());
  // Bounded polling of the owner's process: at most 3 minutes for its room (a bound for a busy machine).
  for (int i = 0; i < 1800 && !std::filesystem::exists(created); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(created)) << owner->Output();
  const std::vector<std::string> made = ReportLines(home.path() / "owner" / "report.txt");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0], "list ");
  ASSERT_EQ(made[1].substr(0, 5), "room ");
  const std::string room = made[1].substr(5, 9);
  EXPECT_EQ(made[1], "room " + room + " 8 public");

  auto guest = Player("guest", "open|filter 2 0|filter 1 0|filter 0 1|filter 0 0|search " + room +
                                   "|leave|clipboard 快来一起玩[@" + room + "@]|leave|random|leave");
  ExpectExit(*guest, "guest");
  const std::vector<std::string> expected{"list " + room,
                                          "list ",          // in a game: none
                                          "list " + room,   // waiting
                                          "list " + room,   // the classic mode
                                          "list " + room,
                                          "room " + room + " 8 public",
                                          "left",
                                          "room " + room + " 8 public",
                                          "left",
                                          "room " + room + " 8 public",
                                          "left",
                                          "done"};
  EXPECT_EQ(ReportLines(home.path() / "guest" / "report.txt"), expected);

  // Seven seats held for others fill the owner's room of eight.
  for (int i = 0; i < 7; ++i)
    ASSERT_EQ(seating->Reserve("ghost" + std::to_string(i), room), devserver::ReserveResult::Reserved);
  auto late = Player("late", "open|search " + room + "|random");
  ExpectExit(*late, "late");
  const std::vector<std::string> refused = ReportLines(home.path() / "late" / "report.txt");
  ASSERT_EQ(refused.size(), 4u);
  EXPECT_EQ(refused[1], "refused 房间已满");
  ASSERT_EQ(refused[2].substr(0, 5), "room ");
  const std::string fresh = refused[2].substr(5, 9);
  EXPECT_NE(fresh, room);
  EXPECT_EQ(refused[2], "room " + fresh + " 8 public");
  const std::optional<devserver::RoomSnapshot> made8 = backend.rooms->FindRoom(fresh);
  ASSERT_TRUE(made8);
  EXPECT_EQ(made8->maxPlayers, 8);
  EXPECT_FALSE(made8->isPrivate);
  EXPECT_EQ(made8->owner, "late");

  std::ofstream(release).put('\n');
  ExpectExit(*owner, "owner");
}

// Two players in the same room, as players would: one watches a gold advert (the stand-in plays it to its end) and
// gets its reward once, buys and wears an item in the appearance window and takes a new name (that advert was the
// fifth, which the rename needs); the other, in that player's room, sees the item on the avatar and the new name on
// the seat. The backend's record agrees with what both show.
class WornItemSeen : public RoomFinding {
protected:
  WornItemSeen() : RoomFinding(true) {}
};

TEST_F(WornItemSeen, AnAdvertAPurchaseAndANewNameShowOnTheSeatTheOtherPlayerSees) {
  constexpr const char* kFace = "21000001"; // a female face of 80 gold; a new record has 100 gold, the female sex
  backend.cloud->Store().LoadOrCreate("buyer");
  backend.cloud->Store().InTransaction([](devserver::PlayerStore::Transaction& t) {
    devserver::StoredPlayer p = *t.Find("buyer");
    p.readAds = 4;
    t.Save(p);
  });
  const std::filesystem::path created = home.path() / "created", release = home.path() / "release";
  auto buyer = Player("buyer", std::string("advert|buy ") + kFace + "|rename 画家小王|open|create|seat buyer " + kFace +
                                   "|touch " + created.string() + "|wait " + release.string());
  // Bounded polling of the buyer's process: at most 3 minutes for its room (a bound for a busy machine).
  for (int i = 0; i < 1800 && !std::filesystem::exists(created); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(created)) << buyer->Output();
  const std::vector<std::string> did = ReportLines(home.path() / "buyer" / "report.txt");
  ASSERT_EQ(did.size(), 6u);
  EXPECT_EQ(did[0], "advert +50 您获得了 50 颗钻石");
  EXPECT_EQ(did[1], std::string("bought ") + kFace + " owned worn gold 70");
  EXPECT_EQ(did[2], "renamed 画家小王 画家小王");
  ASSERT_EQ(did[4].substr(0, 5), "room ");
  const std::string room = did[4].substr(5, 9);
  EXPECT_EQ(did[5], std::string("seat buyer wears ") + kFace + " named 画家小王");
  const std::optional<devserver::StoredPlayer> record = backend.cloud->Store().Find("buyer");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->gold, 70) << "one reward of 50, one purchase of 80";
  EXPECT_EQ(record->name, "画家小王");
  EXPECT_EQ(record->readAds, 0);
  EXPECT_EQ(record->items, (std::map<std::int32_t, std::int32_t>{{21000001, 1}}));
  EXPECT_EQ(record->equipJson, R"({"0":{"2":21000001}})");

  auto watcher = Player("watcher", "open|search " + room + "|seat buyer " + kFace + "|leave");
  ExpectExit(*watcher, "watcher");
  EXPECT_EQ(ReportLines(home.path() / "watcher" / "report.txt"),
            (std::vector<std::string>{"list " + room, "room " + room + " 8 public",
                                      std::string("seat buyer wears ") + kFace + " named 画家小王", "left", "done"}));
  std::ofstream(release).put('\n');
  ExpectExit(*buyer, "buyer");
}

} // namespace
} // namespace qb
