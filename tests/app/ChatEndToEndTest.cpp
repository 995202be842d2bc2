// Two scripted players, one client process each, chat in one room against a local backend in this process (the
// cloud side with its moderation stand-in, the room server honouring the chat bans): a forbidden word arrives
// masked, and the line of a player banned after he signed in is refused by the room server, which tells him the
// ban; his line never reaches the other player.
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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

class ChatEndToEnd : public ::testing::Test, protected test::LocalBackend {
protected:
  ChatEndToEnd() : LocalBackend({.gameSettings = true}) {
    rooms->SetChatBanLookup([this](std::string_view playerId) { return cloud->ChatBanEnd(playerId); });
    rooms->Start();
    WriteClientSettings(settingsFile);
  }
  ~ChatEndToEnd() override { players.clear(); }

  test::ChildProcess& Start(const std::string& id, std::vector<std::string> chat) {
    std::vector<std::string> args = PlayerArgs(id, home.path() / id, 60);
    args.insert(args.end(), chat.begin(), chat.end());
    players.push_back(std::make_unique<test::ChildProcess>(args, test::PlayerEnvironment(settingsFile)));
    EXPECT_TRUE(players.back()->Started());
    return *players.back();
  }
  std::string Log(const std::string& id) const { return test::PlayerLog(home.path() / id); }

  test::TempDir home;
  const std::filesystem::path settingsFile = home.path() / "game_settings.json";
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
