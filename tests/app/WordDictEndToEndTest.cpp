// A word dictionary from the workshop to a game, against a local backend in this process (the cloud side with its
// dictionary functions reviewed by the moderation stand-in, the room server with the game rounds): one player
// makes a dictionary word by word in the workshop and uploads it, and sees the review pass it in my uploads; then
// four players, one client process each, play a game whose owner picked that dictionary alone in the room
// settings. Every candidate word of the game comes from it, and the game counts as one use of it this week.
#include "devserver/cloud/DictFunctions.h"
#include "devserver/game/RelayRooms.h"
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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
  WordDictEndToEnd()
      : backend({.gameSettings = true, .beforeStart = [this](test::LocalBackend& b) {
                   // Uploads are reviewed as soon as they are looked at again, by the moderation stand-in.
                   reviews.emplace(b.cloudOptions.moderation);
                   dicts.emplace(":memory:", 0);
                   dicts->SetReviewer(devserver::DictFunctions::ModeratedReview(*reviews));
                   dictFunctions.emplace(*dicts);
                   dictFunctions->Register(*b.cloud);
                 }}) {
    devserver::GameTimes times;
    std::string error;
    EXPECT_TRUE(devserver::GameTimes::Parse(
        "tick=1,choose=120,paint=120,answer=120,grace=1,rewind=0.5,rate=1,pick=1,shown=1,final=120", times, error));
    game = std::make_shared<devserver::RelayRooms>(times, 5);
    game->SetSharedDictionaries([this](const std::string& name) { return dicts->PassedWords(name, NowMs()); },
                                [this](const std::vector<std::string>& names) { dicts->AddUse(names, NowMs()); });
    backend.rooms->SetGame(game);
    backend.rooms->Start();
    backend.WriteClientSettings(settingsFile);
  }
  ~WordDictEndToEnd() override { players.clear(); }

  test::ChildProcess& Start(const std::string& id, std::vector<std::string> extra) {
    std::vector<std::string> args = backend.PlayerArgs(id, home.path() / id, 420);
    args.insert(args.end(), {"--guess", "猜" + id});
    args.insert(args.end(), extra.begin(), extra.end());
    players.push_back(std::make_unique<test::ChildProcess>(args, test::PlayerEnvironment(settingsFile)));
    EXPECT_TRUE(players.back()->Started());
    return *players.back();
  }
  std::string Log(const std::string& id) const { return test::PlayerLog(home.path() / id); }

  test::TempDir home;
  const std::filesystem::path settingsFile = home.path() / "game_settings.json";
  // Made on the cloud side before it starts, so declared before the backend (and destroyed after it has stopped).
  std::optional<devserver::Moderation> reviews;
  std::optional<devserver::DictStore> dicts;
  std::optional<devserver::DictFunctions> dictFunctions;
  test::LocalBackend backend;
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
  const std::optional<devserver::RoomSnapshot> room = backend.rooms->RoomOfPlayer("p1");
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
