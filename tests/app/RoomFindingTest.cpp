// Three lobby players, one client process each with its own profile folder, find rooms against one local backend
// (the cloud side with the room functions and the room server that seats only reserved players, in this process):
// a room made, listed under each filter, joined by its number, from an invitation on the clipboard and at random,
// then refused when full, and a random join with no room to take making a public room of eight.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/DevSettings.h"
#include "devserver/cloud/RoomFunctions.h"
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
  RoomFinding() {
    devserver::CloudBackendOptions options;
    options.port = 0;
    options.devHooks = true;
    std::string error;
    EXPECT_TRUE(devserver::ApplyGameSettings(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/game_settings.json",
                                             options, error))
        << error;
    cloud = std::make_unique<devserver::CloudBackend>(options);
    rooms = std::make_unique<devserver::RoomServer>(
        devserver::RoomServerOptions{"127.0.0.1", 0},
        [this](std::string_view playerId, std::string_view token) { return cloud->VerifyRoomToken(playerId, token); });
    seating = std::make_unique<devserver::ReservedSeating>(*rooms, "127.0.0.1");
    seating->Install();
    functions = std::make_unique<devserver::RoomFunctions>(*seating);
    functions->Register(*cloud);
    cloud->Start();
    rooms->Start();
    // The game's development settings with every endpoint of the backend at this test's port.
    std::ifstream asset(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/game_settings.json");
    std::string text{std::istreambuf_iterator<char>(asset), std::istreambuf_iterator<char>()};
    for (std::size_t at; (at = text.find("127.0.0.1:8998")) != std::string::npos;)
      text.replace(at, 14, "127.0.0.1:" + std::to_string(cloud->Port()));
    std::ofstream(settings) << text;
  }

  std::unique_ptr<test::ChildProcess> Player(const std::string& id, const std::string& steps) {
    const std::filesystem::path out = home.path() / id;
    auto child = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()), "--zelt-id", id,
                                 "--profile", out.string(), "--lobby", steps, "--limit", "400"},
        std::vector<std::string>{"XDG_CONFIG_HOME=" + (out / "config").string(),
                                 "XDG_DATA_HOME=" + (out / "data").string(),
                                 "XDG_STATE_HOME=" + (out / "state").string(),
                                 "QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets",
                                 "QUIBBO_GAME_SETTINGS=" + settings.string()});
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
  std::unique_ptr<devserver::CloudBackend> cloud;
  std::unique_ptr<devserver::RoomServer> rooms;
  std::unique_ptr<devserver::ReservedSeating> seating;
  std::unique_ptr<devserver::RoomFunctions> functions;
};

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
  const std::optional<devserver::RoomSnapshot> made8 = rooms->FindRoom(fresh);
  ASSERT_TRUE(made8);
  EXPECT_EQ(made8->maxPlayers, 8);
  EXPECT_FALSE(made8->isPrivate);
  EXPECT_EQ(made8->owner, "late");

  std::ofstream(release).put('\n');
  ExpectExit(*owner, "owner");
}

} // namespace
} // namespace qb
