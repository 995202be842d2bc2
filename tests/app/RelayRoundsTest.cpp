// Four scripted players, one client process each with its own profile folder, play the relay's rounds against one
// local backend (the cloud side and the room server with its game rounds, in this process): every client's stage
// sequence, the commands the server received, and for every drawing that the next player's client replayed the
// strokes drawn and a picture that matches the drawer's canvas.
#include "devserver/cloud/GameResults.h"
#include "devserver/game/RelayRooms.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qb {
namespace {

using devserver::RelayGame;

struct Report {
  std::vector<int> stages;
  std::map<int, std::string> drew;                           // round -> strokes
  std::map<int, std::pair<std::string, std::string>> guessed; // round -> (from, strokes)
  bool done = false;
};

// The stages a player went through, each run of one stage once (a replay shows one record per step).
std::vector<int> Runs(const std::vector<int>& stages) {
  std::vector<int> runs;
  for (int s : stages)
    if (runs.empty() || runs.back() != s) runs.push_back(s);
  return runs;
}

// A whole game of four: the relay, the replay, rating, pick and its confirmation of each of the four chains, the
// ranking and the waiting room.
const std::vector<int> kWholeGame{0, 1, 2, 3, 4, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 9, 0};

// Whether a player saw the stages of `whole`, in order. A client keeps only the newest record, so a stage shorter than
// one of its frames on a loaded machine (the 1 s prepare tick, a 0.5 s replay step) can pass unseen; the stages that
// wait for the player (word, drawing, guess), the ranking and the waiting room are never missed.
::testing::AssertionResult SawInOrder(const std::vector<int>& runs, const std::vector<int>& whole) {
  const auto awaited = [](int stage) { return stage == 0 || stage == 2 || stage == 3 || stage == 4 || stage == 9; };
  std::size_t next = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    while (next < whole.size() && whole[next] != runs[i]) {
      if (awaited(whole[next]))
        return ::testing::AssertionFailure() << "stage " << whole[next] << " (step " << next << ") was not seen";
      ++next;
    }
    if (next == whole.size())
      return ::testing::AssertionFailure() << "stage " << runs[i] << " (seen " << i << ") out of order";
    ++next;
  }
  for (; next < whole.size(); ++next)
    if (awaited(whole[next]))
      return ::testing::AssertionFailure() << "stage " << whole[next] << " (step " << next << ") was not seen";
  return ::testing::AssertionSuccess();
}

Report ReadReport(const std::filesystem::path& path) {
  Report r;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "stage") {
      int stage = 0;
      words >> stage;
      r.stages.push_back(stage);
    } else if (what == "drew") {
      int round = 0;
      words >> round;
      std::getline(words >> std::ws, r.drew[round]);
    } else if (what == "guessed") {
      int round = 0;
      std::string from;
      words >> round >> from;
      std::getline(words >> std::ws, r.guessed[round].second);
      r.guessed[round].first = from;
    } else if (what == "done") {
      r.done = true;
    }
  }
  return r;
}

std::optional<Image> ReadPng(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return std::nullopt;
  return SdlImageCodec().Decode(bytes);
}

bool Ink(Rgba8 p) { return p.r + p.g + p.b < 3 * 160; }

// Whether every ink pixel of `a` has ink in `b` within `radius` pixels: the replay draws the points as the chunk
// carries them, a little under 2 px off the canvas's own (10 drawing units over 512 px, points kept in steps of
// 10 / 255 units).
double CoveredShare(const Image& a, const Image& b, int radius) {
  int ink = 0, covered = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (!Ink(a.GetPixel(x, y))) continue;
      ++ink;
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < b.Width() && v < b.Height() && Ink(b.GetPixel(u, v));
        }
      covered += found;
    }
  return ink == 0 ? 0.0 : static_cast<double>(covered) / ink;
}

// The backend in this process (the cloud side with its ticket hook, the room server with the game rounds, every
// game command recorded) and one scripted-player process per player, each with its own profile folder.
class RelayRounds : public ::testing::Test, protected test::LocalBackend {
protected:
  RelayRounds() {
    // Stages end as soon as everyone online has acted; the times only bound a slow machine.
    devserver::GameTimes times;
    std::string error;
    // The stages after the relay run on their (short) times; the ranking ends when everyone has gone back.
    EXPECT_TRUE(devserver::GameTimes::Parse(
        "tick=1,choose=120,paint=120,answer=120,grace=1,rewind=0.5,rate=1,pick=1,shown=1,final=120", times, error));
    game = std::make_shared<devserver::RelayRooms>(times, 11);
    game->SetResultSink([this](const std::string&, const std::vector<RelayGame::PlayerResult>& results) {
      std::vector<devserver::GameResultRow> rows;
      for (const auto& r : results) rows.push_back({r.id, r.tier, r.likes, r.dislikes});
      devserver::AddGameResults(cloud->Store(), rows);
    });
    rooms->SetGame(game);
    rooms->RecordGameCommands(20000); // every command of the game: a slow run sends more current-stage requests
    rooms->Start();
  }
  ~RelayRounds() override { players.clear(); }

  // Starts the players; `dropping` leaves the game at the first record of the given stage.
  void StartPlayers(const std::map<std::string, int>& dropping = {}) {
    started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      std::vector<std::string> args{QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()),
                                    "--room-port", std::to_string(rooms->Port()), "--zelt-id", ids[i], "--name",
                                    "玩家" + ids[i], "--word", std::to_string(i % 3), "--guess", "猜" + ids[i],
                                    "--seed", std::to_string(i), "--profile", (home.path() / ids[i]).string(),
                                    "--limit", "420"};
      if (const auto it = dropping.find(ids[i]); it != dropping.end()) {
        args.push_back("--drop-at-stage");
        args.push_back(std::to_string(it->second));
      }
      players.push_back(std::make_unique<test::ChildProcess>(
          args, std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) +
                                         "/assets"}));
      ASSERT_TRUE(players.back()->Started());
    }
  }
  // Waits for every player to end: 0 at the end of the game, 4 for those that dropped out. Says how long the
  // game took.
  void WaitForPlayers(const std::set<std::string>& dropped = {}) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      const std::optional<int> status = players[i]->WaitForExit(std::chrono::seconds(480));
      ASSERT_TRUE(status.has_value()) << ids[i] << " did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == (dropped.count(ids[i]) ? 4 : 0))
          << ids[i] << " status " << *status << ":\n" << players[i]->Output();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ relay    ] " << ids.size() - dropped.size() << " of " << ids.size()
              << " players to the end of 4 rounds: " << seconds << " s from the first start to the last exit\n";
    ::testing::Test::RecordProperty("game_seconds", std::to_string(seconds));
    for (const std::string& id : ids) reports[id] = ReadReport(home.path() / id / "report.txt");
  }
  // Each player's game commands other than "GCS", in order, a run of equal ones once: PT<round>, "!" when final.
  std::map<std::string, std::vector<std::string>> CommandSequences() const {
    std::map<std::string, std::vector<std::string>> sequence;
    for (const auto& command : rooms->GameCommands()) {
      const nlohmann::json j = nlohmann::json::parse(command.text);
      const std::string cmd = j.at("cmd");
      if (cmd == "GCS") continue;
      std::string entry = cmd;
      if (j.contains("round")) entry += std::to_string(j.at("round").get<int>());
      if (cmd == "PT" && j.at("isFinal").get<bool>()) entry += "!";
      if (sequence[command.playerId].empty() || sequence[command.playerId].back() != entry)
        sequence[command.playerId].push_back(entry);
    }
    return sequence;
  }
  // The first place each player holds after the game, from the cloud's store.
  std::string AchievementOf(const std::string& id) { return cloud->Store().Find(id)->achievementJson; }
  std::optional<devserver::RelayRooms::Snapshot> Game() const {
    const std::optional<devserver::RoomSnapshot> room = rooms->RoomOfPlayer("p1");
    return room ? game->Inspect(room->id) : std::nullopt;
  }

  test::TempDir home;
  std::shared_ptr<devserver::RelayRooms> game;
  const std::vector<std::string> ids{"p1", "p2", "p3", "p4"};
  std::vector<std::unique_ptr<test::ChildProcess>> players;
  std::chrono::steady_clock::time_point started;
  std::map<std::string, Report> reports;
};

TEST_F(RelayRounds, FourScriptedPlayersPlayTheRoundsAgainstTheLocalBackend) {
  ASSERT_NO_FATAL_FAILURE(StartPlayers());
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers());
  for (const std::string& id : ids) {
    EXPECT_TRUE(reports[id].done) << id;
    EXPECT_TRUE(SawInOrder(Runs(reports[id].stages), kWholeGame)) << id;
  }
  // Places were stored once for the game: nobody voted, so every player shares the first place.
  for (const std::string& id : ids) EXPECT_EQ(AchievementOf(id), R"({"Fst":1,"Snd":0,"Trd":0})") << id;

  // The commands: each player's word, drawings and guesses, in order, each for its own round.
  auto sequence = CommandSequences();
  for (const std::string& id : ids)
    EXPECT_EQ(sequence[id], (std::vector<std::string>{"CW", "PT1", "PT1!", "AS2", "PT3", "PT3!", "AS4", "CF"})) << id;

  // Every drawing reached the next seat whole: the strokes decoded there are the ones drawn, and the replayed
  // picture covers the drawer's canvas and nothing else. Seats are in the order the players came in.
  const auto snapshot = Game();
  ASSERT_TRUE(snapshot);
  const std::vector<std::string>& seats = snapshot->players;
  ASSERT_EQ(seats.size(), ids.size());
  for (std::size_t i = 0; i < seats.size(); ++i) {
    for (int round : {1, 3}) {
      const std::string& drawer = seats[(i + static_cast<std::size_t>(round) - 1) % seats.size()];
      const std::string& guesser = seats[(i + static_cast<std::size_t>(round)) % seats.size()];
      const std::string what = drawer + " -> " + guesser + " in round " + std::to_string(round);
      const Report& d = reports[drawer];
      const Report& g = reports[guesser];
      ASSERT_TRUE(d.drew.count(round) && g.guessed.count(round + 1)) << what;
      EXPECT_EQ(g.guessed.at(round + 1).first, drawer) << what;
      EXPECT_FALSE(d.drew.at(round).empty()) << what;
      EXPECT_TRUE(g.guessed.at(round + 1).second == d.drew.at(round)) << what << ": the strokes differ";
      const auto drawn = ReadPng(home.path() / drawer / ("drew-" + std::to_string(round) + ".png"));
      const auto replayed = ReadPng(home.path() / guesser / ("replay-" + std::to_string(round + 1) + ".png"));
      ASSERT_TRUE(drawn && replayed) << what;
      EXPECT_GT(CoveredShare(*drawn, *replayed, 3), 0.99) << what;
      EXPECT_GT(CoveredShare(*replayed, *drawn, 3), 0.99) << what;
    }
  }
  // The server kept every chain for the replay: the first seat's chain has the second seat's guess, drawn by the
  // third.
  const RelayGame::Chain& chain = snapshot->chains.at(0);
  EXPECT_EQ(chain.starter, seats[0]);
  EXPECT_EQ(chain.steps.at(2).text, "猜" + seats[1]);
  EXPECT_EQ(chain.steps.at(3).playerId, seats[2]);
  EXPECT_EQ(chain.steps.at(3).text, "猜" + seats[1]);
  EXPECT_FALSE(chain.steps.at(3).paint.empty());
}

TEST_F(RelayRounds, APlayerWhoDropsOutIsPlayedForAndTheOthersSeeTheFallbackPicture) {
  // p4 picks its word and leaves when the drawing stage begins: its connection drops with its process.
  ASSERT_NO_FATAL_FAILURE(StartPlayers({{"p4", 3}}));
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers({"p4"}));
  EXPECT_TRUE(players[3]->Output().find("dropped") != std::string::npos) << players[3]->Output();
  for (const char* id : {"p1", "p2", "p3"}) {
    EXPECT_TRUE(reports[id].done) << id;
    const std::vector<int> runs = Runs(reports[id].stages);
    // The relay to the first replay step; the replay of the dropped player's chains differs, so only its end counts.
    const auto replay = std::find(runs.begin(), runs.end(), 5);
    ASSERT_TRUE(replay != runs.end()) << id;
    EXPECT_TRUE(SawInOrder(std::vector<int>(runs.begin(), replay), {0, 1, 2, 3, 4, 3, 4})) << id;
    ASSERT_GE(runs.size(), 2u) << id;
    EXPECT_EQ(std::vector<int>(runs.end() - 2, runs.end()), (std::vector<int>{9, 0})) << id;
  }
  EXPECT_EQ(CommandSequences()["p4"], std::vector<std::string>{"CW"});

  const auto snapshot = Game();
  ASSERT_TRUE(snapshot);
  const std::vector<std::string>& seats = snapshot->players;
  const auto p4 = static_cast<std::size_t>(std::find(seats.begin(), seats.end(), "p4") - seats.begin());
  ASSERT_LT(p4, seats.size());
  // p4's own chain: its word stands, its drawing is missing; the next seat guessed the fallback picture.
  const RelayGame::Chain& own = snapshot->chains.at(p4);
  EXPECT_EQ(own.steps.at(0).state, eConfirmState::ValueOnLine);
  EXPECT_EQ(own.steps.at(1).state, eConfirmState::NullOffLine);
  const std::string& next = seats[(p4 + 1) % seats.size()];
  ASSERT_TRUE(reports[next].guessed.count(2));
  EXPECT_EQ(reports[next].guessed.at(2).first, "p4");
  EXPECT_TRUE(reports[next].guessed.at(2).second.empty());
  const auto fallback = ReadPng(home.path() / next / "replay-2.png");
  ASSERT_TRUE(fallback);
  int ink = 0;
  for (int y = 0; y < fallback->Height(); ++y)
    for (int x = 0; x < fallback->Width(); ++x) ink += Ink(fallback->GetPixel(x, y));
  EXPECT_GT(ink, 100) << "the fallback picture, not an empty one";
  // The guess p4 owed in round 2 (on the chain of the seat before) is the chain's word, for the next painter.
  const RelayGame::Chain& before = snapshot->chains.at((p4 + seats.size() - 1) % seats.size());
  EXPECT_EQ(before.steps.at(2).playerId, "p4");
  EXPECT_EQ(before.steps.at(2).state, eConfirmState::NullOffLine);
  EXPECT_EQ(before.steps.at(2).text, before.steps.at(0).text);
  EXPECT_EQ(before.steps.at(3).text, before.steps.at(0).text);
}

} // namespace
} // namespace qb
