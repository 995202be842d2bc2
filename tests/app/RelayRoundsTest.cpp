// Scripted players, one client process each with its own profile folder, play whole games against one local backend
// (the cloud side and the room server with its game rounds, in this process): every client's stage sequence, the
// commands the server received, for every drawing that the next player's client replayed the strokes drawn and a
// picture that matches the drawer's canvas, the likes and dislikes tapped against those the server counted and
// stored, the starters' picks in the chains and the cups, games of 4, 8 and 12 players, a player who drops out and
// one whose client is killed while drawing and comes back.
#include "devserver/cloud/GameResults.h"
#include "devserver/game/RelayRooms.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/Image.h"
#include "tests/app/LocalBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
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
  std::map<std::pair<int, std::string>, int> voted; // (chain, drawer) -> net taps
  std::string picked;
  std::string rejoined;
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

// A whole game of n: the start countdown and word choice, n rounds of drawing and guessing, the replay, rating, pick
// and its confirmation of each of the n chains, the ranking and the waiting room.
std::vector<int> WholeGame(std::size_t n) {
  std::vector<int> stages{0, 1, 2};
  for (std::size_t i = 0; i < n / 2; ++i) stages.insert(stages.end(), {3, 4});
  for (std::size_t i = 0; i < n; ++i) stages.insert(stages.end(), {5, 6, 7, 8});
  stages.insert(stages.end(), {9, 0});
  return stages;
}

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
    } else if (what == "voted") {
      int chain = 0, taps = 0;
      std::string drawer;
      words >> chain >> drawer >> taps;
      r.voted[{chain, drawer}] += taps;
    } else if (what == "best") {
      words >> r.picked;
    } else if (what == "rejoined") {
      words >> r.rejoined;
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
  // New rooms have twelve seats: players who come in before the first one has set the room up for the game's
  // number of players (--seats) still find a seat in it.
  RelayRounds() : LocalBackend(12) {}
  ~RelayRounds() override { players.clear(); }

  // The backend for games of `n` players (a game starts once all n are seated and ready) on the stage times
  // `times` (stages end as soon as everyone online has acted; the times only bound a slow machine, except the
  // replay's steps and the pick's confirmation, which run their time).
  void StartBackend(std::size_t n, const std::string& times) {
    ids.clear();
    for (std::size_t i = 1; i <= n; ++i) ids.push_back("p" + std::to_string(i));
    devserver::GameTimes parsed;
    std::string error;
    ASSERT_TRUE(devserver::GameTimes::Parse(times, parsed, error)) << error;
    game = std::make_shared<devserver::RelayRooms>(parsed, 11, n);
    game->SetResultSink([this](const std::string&, const std::vector<RelayGame::PlayerResult>& finished) {
      results = finished;
      std::vector<devserver::GameResultRow> rows;
      for (const auto& r : finished) rows.push_back({r.id, r.tier, r.likes, r.dislikes});
      devserver::AddGameResults(cloud->Store(), rows);
    });
    rooms->SetGame(game);
    rooms->RecordGameCommands(200000); // every command of the game: "VT2" goes five times a second per player
    rooms->Start();
  }

  std::vector<std::string> PlayerArgs(std::size_t i) const {
    return {QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()), "--room-port",
            std::to_string(rooms->Port()), "--zelt-id", ids[i], "--name", "玩家" + ids[i], "--word",
            std::to_string(i % 3), "--guess", "猜" + ids[i], "--seed", std::to_string(i), "--profile",
            (home.path() / ids[i]).string(), "--limit", "600", "--seats", std::to_string(ids.size())};
  }
  std::unique_ptr<test::ChildProcess> Spawn(std::vector<std::string> args) const {
    return std::make_unique<test::ChildProcess>(
        args, std::vector<std::string>{"QUIBBO_ASSETS_DIR=" + std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets"});
  }

  // Starts the players; `dropping` leaves the game at the first record of the given stage.
  // Starts the players; `dropping` leaves the game at the first record of the given stage; voting players tap
  // likes and dislikes in the replay.
  void StartPlayers(const std::map<std::string, int>& dropping = {}, bool vote = false) {
    started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      std::vector<std::string> args = PlayerArgs(i);
      if (const auto it = dropping.find(ids[i]); it != dropping.end()) {
        args.push_back("--drop-at-stage");
        args.push_back(std::to_string(it->second));
      }
      if (vote) args.insert(args.end(), {"--vote", "1"});
      players.push_back(Spawn(args));
      ASSERT_TRUE(players.back()->Started());
    }
  }
  // Waits for every player to end: 0 at the end of the game, 4 for those that dropped out. Says how long the
  // game took.
  void WaitForPlayers(const std::set<std::string>& dropped = {}) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      const std::optional<int> status = players[i]->WaitForExit(std::chrono::seconds(660));
      ASSERT_TRUE(status.has_value()) << ids[i] << " did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == (dropped.count(ids[i]) ? 4 : 0))
          << ids[i] << " status " << *status << ":\n" << players[i]->Output();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ relay    ] " << ids.size() - dropped.size() << " of " << ids.size()
              << " players to the end of the game: " << seconds << " s from the first start to the last exit\n";
    ::testing::Test::RecordProperty("game_seconds", std::to_string(seconds));
    for (const std::string& id : ids) reports[id] = ReadReport(home.path() / id / "report.txt");
  }
  // Each player's game commands other than "GCS", in order, a run of equal ones once: PT<round>, "!" when final.
  std::map<std::string, std::vector<std::string>> CommandSequences() const {
    std::map<std::string, std::vector<std::string>> sequence;
    for (const auto& command : rooms->GameCommands()) {
      const nlohmann::json j = nlohmann::json::parse(command.text);
      const std::string cmd = j.at("cmd");
      // Requests for the current record and for missing replay pictures, and the votes, come as often as the
      // machine's pace has them.
      if (cmd == "GCS" || cmd == "GRPS" || cmd == "VT2") continue;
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

  // Every player went through the whole game and sent, in order, its word, its drawings and guesses each for its
  // own round, the pick of the chain it started and the way back; every drawing reached the next seat whole: the
  // strokes decoded there are the ones drawn, and the replayed picture covers the drawer's canvas and nothing else.
  // Seats are in the order the players came in.
  void CheckTheWholeGame() {
    std::vector<std::string> commands{"CW"};
    for (std::size_t round = 1; round <= ids.size(); ++round) {
      const std::string r = std::to_string(round);
      if (round % 2 == 1) commands.insert(commands.end(), {"PT" + r, "PT" + r + "!"});
      else commands.push_back("AS" + r);
    }
    commands.insert(commands.end(), {"OR", "CF"});
    auto sequence = CommandSequences();
    for (const std::string& id : ids) {
      EXPECT_TRUE(reports[id].done) << id;
      EXPECT_TRUE(SawInOrder(Runs(reports[id].stages), WholeGame(ids.size()))) << id;
      EXPECT_EQ(sequence[id], commands) << id;
    }
    const auto snapshot = Game();
    ASSERT_TRUE(snapshot);
    const std::vector<std::string>& seats = snapshot->players;
    ASSERT_EQ(seats.size(), ids.size());
    for (std::size_t i = 0; i < seats.size(); ++i) {
      for (int round = 1; round < static_cast<int>(seats.size()); round += 2) {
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
    // Every chain was picked by its starter, who saw it through.
    for (const RelayGame::Chain& chain : snapshot->chains) {
      EXPECT_FALSE(chain.pick.empty()) << chain.starter;
      EXPECT_EQ(chain.pick, reports[chain.starter].picked) << chain.starter;
    }
  }

  test::TempDir home;
  std::shared_ptr<devserver::RelayRooms> game;
  std::vector<std::string> ids;
  std::vector<RelayGame::PlayerResult> results; // of the last game, as the server reported them
  std::vector<std::unique_ptr<test::ChildProcess>> players;
  std::chrono::steady_clock::time_point started;
  std::map<std::string, Report> reports;
};

// Short stages for the bigger games: a replay step of 0.4 s, rating and the pick's confirmation of 1 s.
constexpr const char* kQuickTimes =
    "tick=1,choose=120,paint=120,answer=120,grace=1,rewind=0.4,rate=1,pick=60,shown=1,final=120";
// The voting game: replay steps long enough for the taps and their last "VT2" to reach the server within the step.
constexpr const char* kVotingTimes =
    "tick=1,choose=120,paint=120,answer=120,grace=1,rewind=2,rate=1,pick=60,shown=1,final=120";

TEST_F(RelayRounds, FourScriptedPlayersPlayAWholeGameTappingLikesAndPicking) {
  ASSERT_NO_FATAL_FAILURE(StartBackend(4, kVotingTimes));
  ASSERT_NO_FATAL_FAILURE(StartPlayers({}, true));
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers());
  ASSERT_NO_FATAL_FAILURE(CheckTheWholeGame());
  const auto snapshot = Game();
  ASSERT_TRUE(snapshot);
  const std::vector<std::string>& seats = snapshot->players;
  // The server kept every chain for the replay: the first seat's chain has the second seat's guess, drawn by the
  // third.
  const RelayGame::Chain& chain = snapshot->chains.at(0);
  EXPECT_EQ(chain.starter, seats[0]);
  EXPECT_EQ(chain.steps.at(2).text, "猜" + seats[1]);
  EXPECT_EQ(chain.steps.at(3).playerId, seats[2]);
  EXPECT_EQ(chain.steps.at(3).text, "猜" + seats[1]);
  EXPECT_FALSE(chain.steps.at(3).paint.empty());

  // Votes, end to end: what the players tapped on each drawing is what the server counted for it, what it reported
  // for the game, and what the cloud stored in the players' records.
  std::map<std::pair<int, std::string>, RelayGame::Votes> tapped;
  std::map<std::string, RelayGame::Votes> byDrawer;
  for (const std::string& id : ids) {
    // It taps on every drawing but its own two that it shows early enough in their step.
    EXPECT_GE(reports[id].voted.size(), 1u) << id;
    EXPECT_LE(reports[id].voted.size(), 6u) << id;
    for (const auto& [key, taps] : reports[id].voted) {
      EXPECT_NE(key.second, id);
      EXPECT_NE(taps, 0) << id;
      (taps > 0 ? tapped[key].good : tapped[key].bad) += std::abs(taps);
      (taps > 0 ? byDrawer[key.second].good : byDrawer[key.second].bad) += std::abs(taps);
    }
  }
  ASSERT_EQ(snapshot->votes.size(), ids.size());
  for (std::size_t c = 0; c < snapshot->votes.size(); ++c)
    for (const auto& [drawer, counted] : snapshot->votes[c]) {
      const RelayGame::Votes sent = tapped[{static_cast<int>(c), drawer}];
      EXPECT_EQ(counted.good, sent.good) << "chain " << c << ", " << drawer;
      EXPECT_EQ(counted.bad, sent.bad) << "chain " << c << ", " << drawer;
    }
  ASSERT_EQ(results.size(), ids.size());
  for (const RelayGame::PlayerResult& r : results) {
    EXPECT_EQ(r.likes, byDrawer[r.id].good) << r.id;
    EXPECT_EQ(r.dislikes, byDrawer[r.id].bad) << r.id;
    EXPECT_EQ(cloud->Store().Find(r.id)->feedBackJson,
              fmt::format(R"({{"Negative":{},"Positive":{}}})", r.dislikes, r.likes))
        << r.id;
  }
  // Picks reached the cups (2 a pick, 1 for the best-voted drawing of a
  // chain with more likes than dislikes, 1 less for more dislikes than likes over the game); the places stored
  // follow the cups.
  std::map<std::string, int> cups;
  for (std::size_t c = 0; c < snapshot->chains.size(); ++c) {
    cups[snapshot->chains[c].pick] += 2;
    const auto& votes = snapshot->votes[c];
    const auto best = std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
      return a.second.good - a.second.bad < b.second.good - b.second.bad;
    });
    // The first drawer in round order wins a tie, as the server ranks them.
    if (best != votes.end() && best->second.good - best->second.bad > 0) cups[best->first] += 1;
  }
  for (auto& [id, votes] : byDrawer)
    if (votes.bad > votes.good) cups[id] -= 1;
  for (const RelayGame::PlayerResult& r : results) {
    EXPECT_EQ(r.cups, cups[r.id]) << r.id;
    const std::string place = fmt::format(R"({{"Fst":{},"Snd":{},"Trd":{}}})", r.tier == 1 ? 1 : 0,
                                          r.tier == 2 ? 1 : 0, r.tier == 3 ? 1 : 0);
    EXPECT_EQ(AchievementOf(r.id), place) << r.id;
  }
}

TEST_F(RelayRounds, APlayerWhoDropsOutIsPlayedForAndTheOthersSeeTheFallbackPicture) {
  ASSERT_NO_FATAL_FAILURE(StartBackend(4, kQuickTimes));
  // p4 picks its word and leaves when the drawing stage begins: its connection drops with its process.
  ASSERT_NO_FATAL_FAILURE(StartPlayers({{"p4", 3}}));
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers({"p4"}));
  EXPECT_TRUE(players[3]->Output().find("dropped") != std::string::npos) << players[3]->Output();
  for (const char* id : {"p1", "p2", "p3"}) {
    EXPECT_TRUE(reports[id].done) << id;
    const std::vector<int> runs = Runs(reports[id].stages);
    EXPECT_TRUE(SawInOrder(runs, WholeGame(4))) << id;
    EXPECT_NE(std::find(runs.begin(), runs.end(), 5), runs.end()) << id << " saw the replay";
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

TEST_F(RelayRounds, EightScriptedPlayersPlayAWholeGame) {
  ASSERT_NO_FATAL_FAILURE(StartBackend(8, kQuickTimes));
  ASSERT_NO_FATAL_FAILURE(StartPlayers());
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers());
  ASSERT_NO_FATAL_FAILURE(CheckTheWholeGame());
  // Nobody tapped: each chain's pick took 2 cups, so everyone picked once shares the first place.
  for (const RelayGame::PlayerResult& r : results) EXPECT_EQ(r.cups, 2) << r.id;
}

TEST_F(RelayRounds, TwelveScriptedPlayersPlayAWholeGame) {
  ASSERT_NO_FATAL_FAILURE(StartBackend(12, kQuickTimes));
  ASSERT_NO_FATAL_FAILURE(StartPlayers());
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers());
  ASSERT_NO_FATAL_FAILURE(CheckTheWholeGame());
}

TEST_F(RelayRounds, AClientKilledWhileDrawingComesBackFromItsRejoinRecordAndPlaysOn) {
  // The replay's steps are long enough for the restarted client to be back before its chain's pick.
  ASSERT_NO_FATAL_FAILURE(StartBackend(4, kVotingTimes));
  ASSERT_NO_FATAL_FAILURE(StartPlayers());
  // p3 is killed as the first drawing stage begins (its word chosen, the stage's record come), then started again
  // on the same profile folder.
  test::ChildProcess& victim = *players[2];
  ASSERT_TRUE(victim.ReadUntil(
      [](const std::string& out) {
        const std::size_t chose = out.find("chose");
        return chose != std::string::npos && out.find("stage", chose) != std::string::npos;
      },
      std::chrono::seconds(300)))
      << victim.Output();
  victim.Signal(SIGKILL);
  ASSERT_TRUE(victim.WaitForExit(std::chrono::seconds(30)).has_value());
  std::vector<std::string> args = PlayerArgs(2);
  args.insert(args.end(), {"--rejoin", "1"});
  players[2] = Spawn(args);
  ASSERT_TRUE(players[2]->Started());
  ASSERT_NO_FATAL_FAILURE(WaitForPlayers());
  for (const std::string& id : ids) EXPECT_TRUE(reports[id].done) << id;
  const auto snapshot = Game();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(reports["p3"].rejoined, rooms->RoomOfPlayer("p1")->id) << "back in the room of its rejoin record";
  // It played on: it picked the best drawing of the chain it started and went back to the room with the others
  // (it also draws and guesses in the rounds still to come when it is back before they end).
  const auto sequence = CommandSequences();
  const std::vector<std::string>& p3 = sequence.at("p3");
  ASSERT_GE(p3.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(p3.end() - 2, p3.end()), (std::vector<std::string>{"OR", "CF"}));
  const auto own = std::find_if(snapshot->chains.begin(), snapshot->chains.end(),
                                [](const RelayGame::Chain& c) { return c.starter == "p3"; });
  ASSERT_NE(own, snapshot->chains.end());
  EXPECT_EQ(own->pick, reports["p3"].picked);
  const std::vector<int> runs = Runs(reports["p3"].stages);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(std::vector<int>(runs.end() - 2, runs.end()), (std::vector<int>{9, 0}));
  for (const char* id : {"p1", "p2", "p4"}) EXPECT_TRUE(SawInOrder(Runs(reports[id].stages), WholeGame(4))) << id;
}

} // namespace
} // namespace qb
