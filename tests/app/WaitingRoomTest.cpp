// Scripted players in one waiting room, one client process each with its own profile folder, against one local
// backend in this process (the cloud side and the room server with its game rounds): the owner changes the
// settings and every other client shows them, the owner kicks a player who is then out of the room, a guest's
// kick and settings change are refused by the client and, sent past it, by the server; an owner who does not get
// ready hands the room on and, still not ready, is taken out by the idle watchdog.
#include "devserver/game/RelayRooms.h"
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qb {
namespace {

using test::ReportLines;

class WaitingRoom : public ::testing::Test, protected test::LocalBackend {
protected:
  WaitingRoom() {
    devserver::GameTimes times;
    std::string error;
    EXPECT_TRUE(devserver::GameTimes::Parse("tick=1", times, error)) << error;
    rooms->SetGame(std::make_shared<devserver::RelayRooms>(times, 11));
    rooms->Start();
  }
  ~WaitingRoom() override { players.clear(); }

  std::filesystem::path File(const std::string& name) const { return home.path() / name; }
  // `steps` with every "@name" replaced by the path of a file of that name in the test's folder.
  std::string Steps(std::string steps) const {
    for (std::size_t at; (at = steps.find('@')) != std::string::npos;) {
      std::size_t end = steps.find_first_of("| ", at);
      if (end == std::string::npos) end = steps.size();
      steps.replace(at, end - at, File(steps.substr(at + 1, end - at - 1)).string());
    }
    return steps;
  }
  // Starts the players in order, each once the one before has joined the room, so that the room's list holds them
  // in this order and the first is its owner.
  void StartInOrder(const std::vector<std::pair<std::string, std::string>>& stepsById) {
    for (const auto& [id, steps] : stepsById) {
      players[id] = std::make_unique<test::ChildProcess>(
          std::vector<std::string>{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()), "--room-port",
                                   std::to_string(rooms->Port()), "--zelt-id", id, "--name", "玩家" + id, "--profile",
                                   (home.path() / id).string(), "--steps", Steps(steps), "--limit", "300"},
          std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets"});
      ASSERT_TRUE(players[id]->Started());
      // Bounded polling of the player's process: at most 2 minutes to join (a bound for a busy machine).
      bool joined = false;
      for (int i = 0; i < 1200 && !joined; ++i) {
        const std::vector<std::string> lines = ReportLines(home.path() / id / "report.txt");
        joined = !lines.empty() && lines[0].rfind("joined ", 0) == 0;
        if (!joined) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(joined) << id << ":\n" << players[id]->Output();
    }
  }
  // Waits for a file a player makes: at most 3 minutes.
  bool WaitForFile(const std::string& name) const {
    for (int i = 0; i < 1800 && !std::filesystem::exists(File(name)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(File(name));
  }
  // Each player's report once it has ended, without the first line ("joined <room>").
  std::map<std::string, std::vector<std::string>> Reports() {
    std::map<std::string, std::vector<std::string>> reports;
    for (auto& [id, child] : players) {
      const std::optional<int> status = child->WaitForExit(std::chrono::seconds(320));
      EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << id << ":\n" << child->Output();
      std::vector<std::string> lines = ReportLines(home.path() / id / "report.txt");
      if (!lines.empty()) lines.erase(lines.begin());
      reports[id] = lines;
    }
    return reports;
  }

  test::TempDir home;
  std::map<std::string, std::unique_ptr<test::ChildProcess>> players;
};

TEST_F(WaitingRoom, TheOwnerChangesTheSettingsAndKicksAndAGuestIsRefusedByClientAndServer) {
  // Three players, so that nobody's idle timer runs out: the guests get ready, an owner of three keeps his role.
  ASSERT_NO_FATAL_FAILURE(StartInOrder({
      {"p1", "wait @r2|wait @r3|settings 30|wait @s2|wait @s3|wait @checked|kick p3|touch @k3"},
      {"p2", "ready|touch @r2|sees 30|touch @s2|forge-settings 90|forge-kick p3|settings 90|kick p3|touch @f2|wait @k3"},
      {"p3", "ready|touch @r3|sees 30|touch @s3|kicked|out"},
  }));
  // Past the client's checks, the server refused the guest's kick and settings change.
  ASSERT_TRUE(WaitForFile("f2"));
  const std::optional<devserver::RoomSnapshot> room = rooms->RoomOfPlayer("p1");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->owner, "p1");
  EXPECT_EQ(room->players.size(), 3u);
  const nlohmann::json settings = nlohmann::json::parse(room->customProperties, nullptr, false);
  ASSERT_TRUE(settings.is_object()) << room->customProperties;
  EXPECT_EQ(settings.value("paintTime", 0), 30);
  std::ofstream(File("checked")).put('\n');

  auto reports = Reports();
  EXPECT_EQ(reports["p1"], (std::vector<std::string>{"wait " + File("r2").string(), "wait " + File("r3").string(),
                                                      "settings 30", "wait " + File("s2").string(),
                                                      "wait " + File("s3").string(),
                                                      "wait " + File("checked").string(), "kick p3",
                                                      "touch " + File("k3").string(), "done"}));
  EXPECT_EQ(reports["p2"], (std::vector<std::string>{"ready", "touch " + File("r2").string(), "sees 30",
                                                      "touch " + File("s2").string(), "forge-settings 90",
                                                      "forge-kick p3", "refused 您没有更改房间设置的权限。",
                                                      "refused 只有房主才能踢人", "touch " + File("f2").string(),
                                                      "wait " + File("k3").string(), "done"}));
  EXPECT_EQ(reports["p3"], (std::vector<std::string>{"ready", "touch " + File("r3").string(), "sees 30",
                                                      "touch " + File("s3").string(), "kicked", "out", "done"}));
  EXPECT_FALSE(rooms->RoomOfPlayer("p3"));
}

TEST_F(WaitingRoom, AnIdleOwnerHandsTheRoomToTheFirstReadyPlayerAndIsTakenOutLater) {
  ASSERT_NO_FATAL_FAILURE(StartInOrder({
      {"p1", "toast 您的房主身份已被转移。|owner p2|dialog 由于您长时间未执行操作，已经自动退出了房间|out|touch @gone"},
      {"p2", "ready|toast 您成为了房主！|owner p2|wait @gone"},
      {"p3", "ready|owner p2|wait @gone"},
      {"p4", "ready|owner p2|wait @gone"},
  }));
  auto reports = Reports();
  EXPECT_EQ(reports["p1"], (std::vector<std::string>{"toast 您的房主身份已被转移。", "owner p2",
                                                      "dialog 由于您长时间未执行操作，已经自动退出了房间", "out",
                                                      "touch " + File("gone").string(), "done"}));
  EXPECT_EQ(reports["p2"], (std::vector<std::string>{"ready", "toast 您成为了房主！", "owner p2",
                                                      "wait " + File("gone").string(), "done"}));
  for (const char* id : {"p3", "p4"})
    EXPECT_EQ(reports[id], (std::vector<std::string>{"ready", "owner p2", "wait " + File("gone").string(), "done"}))
        << id;
}

} // namespace
} // namespace qb
