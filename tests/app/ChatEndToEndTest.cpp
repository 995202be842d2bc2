// Two scripted players, one client process each, chat in one room against a local backend in this process (the
// cloud side with its moderation stand-in, the room server honouring the chat bans): a forbidden word arrives
// masked, and the line of a player banned after he signed in is refused by the room server, which tells him the
// ban; his line never reaches the other player.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/DevSettings.h"
#include "devserver/room/RoomServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qb {
namespace {

std::vector<std::string> ChatLines(const std::filesystem::path& report) {
  std::vector<std::string> lines;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("chat ", 0) == 0) lines.push_back(line.substr(5));
  return lines;
}

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class ChatEndToEnd : public ::testing::Test {
protected:
  ChatEndToEnd() {
    const std::filesystem::path assets = std::filesystem::path(std::getenv("QUIBBO_SOURCE_DIR")) / "assets";
    devserver::CloudBackendOptions cloudOptions;
    cloudOptions.port = 0;
    cloudOptions.devHooks = true;
    std::string error;
    EXPECT_TRUE(devserver::ApplyGameSettings(assets / "game_settings.json", cloudOptions, error)) << error;
    cloud.emplace(cloudOptions);
    cloud->Start();
    rooms.emplace(devserver::RoomServerOptions{"127.0.0.1", 0},
                  [this](std::string_view playerId, std::string_view token) {
                    return cloud->VerifyRoomToken(playerId, token);
                  });
    rooms->SetChatBanLookup([this](std::string_view playerId) { return cloud->ChatBanEnd(playerId); });
    rooms->SetOwnedItemsLookup([this](std::string_view playerId) { return cloud->OwnedItems(playerId); });
    rooms->Start();
    // The clients' settings: the game's own, with the cloud and moderation addresses at the backend's port.
    std::ifstream in(assets / "game_settings.json");
    nlohmann::json settings = nlohmann::json::parse(in);
    const std::string base = "http://127.0.0.1:" + std::to_string(cloud->Port());
    settings["devTcbURL"] = base;
    settings["devWordFilterURL"] = base + "/moderation/v1/match";
    settings["devWordCheckURL"] = base + "/v1.0/zelt_proxy_game/check/text.json";
    settingsFile = home.path() / "game_settings.json";
    std::ofstream(settingsFile) << settings.dump();
  }
  ~ChatEndToEnd() override {
    players.clear();
    rooms->Stop();
    cloud->Stop();
  }

  test::ChildProcess& Start(const std::string& id, std::vector<std::string> chat) {
    std::vector<std::string> args{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()),
                                  "--room-port", std::to_string(rooms->Port()), "--zelt-id", id, "--name",
                                  "玩家" + id, "--profile", (home.path() / id).string(), "--limit", "60"};
    args.insert(args.end(), chat.begin(), chat.end());
    players.push_back(std::make_unique<test::ChildProcess>(
        args, std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets",
                                       "QUIBBO_GAME_SETTINGS=" + settingsFile.string()}));
    EXPECT_TRUE(players.back()->Started());
    return *players.back();
  }

  // A player's log, for failure messages.
  std::string Log(const std::string& id) const {
    std::ifstream in(home.path() / id / "quibbo.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TempDir home;
  std::filesystem::path settingsFile;
  std::optional<devserver::CloudBackend> cloud;
  std::optional<devserver::RoomServer> rooms;
  std::vector<std::unique_ptr<test::ChildProcess>> players;
};

TEST_F(ChatEndToEnd, AMaskedWordArrivesMaskedAndABannedPlayersLineIsRefused) {
  // cb joins first and answers once it has heard ca; the ban comes after cb signed in, so only the room server
  // knows of it when cb sends.
  test::ChildProcess& b = Start("cb", {"--chat", "我是cb", "--chat-after", "大家好", "--chat-until", "禁止发言"});
  ASSERT_TRUE(b.ReadUntil([](const std::string& out) { return out.find("joined") != std::string::npos; },
                          std::chrono::seconds(30)))
      << b.Output();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  cloud->SetChatBan("cb", now + 2 * 3600);
  test::ChildProcess& a = Start("ca", {"--chat", "大家好 笨蛋", "--chat-until", "已经离线"});

  for (auto* player : {&b, &a}) {
    const std::optional<int> status = player->WaitForExit(std::chrono::seconds(90));
    ASSERT_TRUE(status.has_value()) << player->Output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << ":\n" << player->Output();
  }
  const std::vector<std::string> heardByA = ChatLines(home.path() / "ca" / "report.txt");
  const std::vector<std::string> heardByB = ChatLines(home.path() / "cb" / "report.txt");
  // ca's own line is masked before it leaves, and arrives so.
  EXPECT_TRUE(Holds(heardByA, "大家好 **")) << ::testing::PrintToString(heardByA) << Log("ca");
  EXPECT_TRUE(Holds(heardByB, "[<link=\"n\">玩家ca</link>]</color>: 大家好 **")) << ::testing::PrintToString(heardByB);
  EXPECT_FALSE(Holds(heardByB, "笨蛋"));
  // cb is told of the ban (its hours count from the player's manual clock, which starts at a fixed date); his line
  // reached nobody.
  EXPECT_TRUE(Holds(heardByB, "小时内，您被禁止发言！")) << ::testing::PrintToString(heardByB);
  EXPECT_FALSE(Holds(heardByA, "我是cb")) << ::testing::PrintToString(heardByA);
}

} // namespace
} // namespace qb
