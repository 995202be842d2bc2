// A word dictionary from the workshop to a game, against a local backend in this process (the cloud side with its
// dictionary functions reviewed by the moderation stand-in, the room server with the game rounds): one player
// makes a dictionary word by word in the workshop and uploads it, and sees the review pass it in my uploads; then
// four players, one client process each, play a game whose owner picked that dictionary alone in the room
// settings. Every candidate word of the game comes from it, and the game counts as one use of it this week.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/DevSettings.h"
#include "devserver/cloud/DictFunctions.h"
#include "devserver/game/RelayRooms.h"
#include "devserver/room/RoomServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qb {
namespace {

constexpr char kDictName[] = "山水词库";

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The words a player's report says it chose.
std::vector<std::string> Chosen(const std::filesystem::path& report) {
  std::vector<std::string> words;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    std::istringstream parts(line);
    std::string what, index, word;
    parts >> what >> index >> word;
    if (what == "chose") words.push_back(word);
  }
  return words;
}

class WordDictEndToEnd : public ::testing::Test {
protected:
  WordDictEndToEnd() {
    const std::filesystem::path assets = std::filesystem::path(std::getenv("QUIBBO_SOURCE_DIR")) / "assets";
    devserver::CloudBackendOptions cloudOptions;
    cloudOptions.port = 0;
    cloudOptions.devHooks = true;
    std::string error;
    EXPECT_TRUE(devserver::ApplyGameSettings(assets / "game_settings.json", cloudOptions, error)) << error;
    cloud.emplace(cloudOptions);
    // Uploads are reviewed as soon as they are looked at again, by the moderation stand-in.
    reviews.emplace(cloudOptions.moderation);
    dicts.emplace(":memory:", 0);
    dicts->SetReviewer(devserver::DictFunctions::ModeratedReview(*reviews));
    dictFunctions.emplace(*dicts);
    dictFunctions->Register(*cloud);
    cloud->Start();
    rooms.emplace(devserver::RoomServerOptions{"127.0.0.1", 0},
                  [this](std::string_view playerId, std::string_view token) {
                    return cloud->VerifyRoomToken(playerId, token);
                  });
    devserver::GameTimes times;
    EXPECT_TRUE(devserver::GameTimes::Parse(
        "tick=1,choose=120,paint=120,answer=120,grace=1,rewind=0.5,rate=1,pick=1,shown=1,final=120", times, error));
    game = std::make_shared<devserver::RelayRooms>(times, 5);
    game->SetSharedDictionaries([this](const std::string& name) { return dicts->PassedWords(name, NowMs()); },
                                [this](const std::vector<std::string>& names) { dicts->AddUse(names, NowMs()); });
    rooms->SetGame(game);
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
  ~WordDictEndToEnd() override {
    players.clear();
    rooms->Stop();
    cloud->Stop();
  }

  test::ChildProcess& Start(const std::string& id, std::vector<std::string> extra) {
    std::vector<std::string> args{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()),
                                  "--room-port", std::to_string(rooms->Port()), "--zelt-id", id, "--name",
                                  "玩家" + id, "--guess", "猜" + id, "--profile", (home.path() / id).string(),
                                  "--limit", "420"};
    args.insert(args.end(), extra.begin(), extra.end());
    players.push_back(std::make_unique<test::ChildProcess>(
        args, std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets",
                                       "QUIBBO_GAME_SETTINGS=" + settingsFile.string()}));
    EXPECT_TRUE(players.back()->Started());
    return *players.back();
  }
  std::string Log(const std::string& id) const {
    std::ifstream in(home.path() / id / "quibbo.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TempDir home;
  std::filesystem::path settingsFile;
  std::optional<devserver::CloudBackend> cloud;
  std::optional<devserver::Moderation> reviews;
  std::optional<devserver::DictStore> dicts;
  std::optional<devserver::DictFunctions> dictFunctions;
  std::optional<devserver::RoomServer> rooms;
  std::shared_ptr<devserver::RelayRooms> game;
  std::vector<std::unique_ptr<test::ChildProcess>> players;
};

TEST_F(WordDictEndToEnd, ADictionaryMadeInTheWorkshopIsPickedForARoomAndItsWordsAreDrawn) {
  test::ChildProcess& maker = Start("dm", {"--make-dict", kDictName});
  const std::optional<int> made = maker.WaitForExit(std::chrono::seconds(180));
  ASSERT_TRUE(made.has_value()) << maker.Output();
  ASSERT_TRUE(WIFEXITED(*made) && WEXITSTATUS(*made) == 0) << *made << ":\n" << maker.Output() << Log("dm");
  const std::optional<devserver::StoredDict> stored = dicts->Find(kDictName, NowMs());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->status, 1) << "passed review";
  EXPECT_EQ(stored->words.size(), 64u);
  const std::set<std::string> words(stored->words.begin(), stored->words.end());

  // The owner comes first and picks the dictionary before the others come.
  test::ChildProcess& owner = Start("p1", {"--word", "0", "--seed", "0", "--pick-dict", kDictName});
  ASSERT_TRUE(owner.ReadUntil([](const std::string& out) { return out.find("picked") != std::string::npos; },
                              std::chrono::seconds(120)))
      << owner.Output() << Log("p1");
  const std::vector<std::string> ids{"p1", "p2", "p3", "p4"};
  for (std::size_t i = 1; i < ids.size(); ++i)
    Start(ids[i], {"--word", std::to_string(i % 3), "--seed", std::to_string(i)});
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (i == 0) continue; // the maker
    const std::optional<int> status = players[i]->WaitForExit(std::chrono::seconds(480));
    ASSERT_TRUE(status.has_value()) << ids[i - 1] << " did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ids[i - 1] << " " << *status << ":\n"
                                                                   << players[i]->Output();
  }

  // Every candidate of every chain, and every word a player chose, is one of the dictionary's.
  const std::optional<devserver::RoomSnapshot> room = rooms->RoomOfPlayer("p1");
  ASSERT_TRUE(room.has_value());
  const std::optional<devserver::RelayRooms::Snapshot> snapshot = game->Inspect(room->id);
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_EQ(snapshot->chains.size(), ids.size());
  for (const devserver::RelayGame::Chain& chain : snapshot->chains) {
    EXPECT_EQ(chain.candidates.size(), devserver::RelayGame::kCandidates);
    for (const std::string& w : chain.candidates) EXPECT_TRUE(words.count(w)) << w;
  }
  for (const std::string& id : ids) {
    const std::vector<std::string> chosen = Chosen(home.path() / id / "report.txt");
    ASSERT_EQ(chosen.size(), 1u) << id;
    EXPECT_TRUE(words.count(chosen[0])) << id << " chose " << chosen[0];
  }
  const devserver::StoredDict used = *dicts->Find(kDictName, NowMs());
  EXPECT_EQ(used.useThisWeek, 1);
  EXPECT_EQ(used.useTotal, 1);
}

} // namespace
} // namespace qb
