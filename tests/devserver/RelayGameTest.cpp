// The game rounds as a state machine on a manual clock: the start rule, a whole relay of four players, what is
// filled in for missing and offline players, refused commands, the drawing cut rule, the word lists and the
// chunk check. Every record is read back with the client's own reader.
#include "devserver/game/DrawingChunk.h"
#include "devserver/game/RelayGame.h"
#include "devserver/game/WordLists.h"
#include "game/GameStateJson.h"
#include "platform/base64/Base64.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qb {
namespace {

using devserver::GameSeat;
using devserver::GameTimes;
using devserver::RelayGame;
using devserver::WordLists;

constexpr char kChunk[] = "AQAAAAEF/38AAAAAAwB/f5lmsow="; // one stroke of three points
constexpr char kOtherChunk[] = "AgAAAAAKAAD/AAAAAgACyDOZ/wACAAIAAAD+/n+ZZn8=";
constexpr std::int64_t kT0 = 1'800'000'000'000;

std::string Pt(int round, const std::string& paint, bool isFinal) {
  return R"({"cmd":"PT","round":)" + std::to_string(round) + R"(,"paint":")" + paint + R"(","isFinal":)" +
         (isFinal ? "true" : "false") + "}";
}
std::string As(int round, const std::string& answer) {
  return R"({"cmd":"AS","round":)" + std::to_string(round) + R"(,"answer":")" + answer + "\"}";
}
std::string Cw(int index) { return R"({"cmd":"CW","index":)" + std::to_string(index) + "}"; }

class RelayGameTest : public ::testing::Test {
protected:
  RelayGameTest() {
    times.prepareTick = 3;
    times.choosing = 10;
    times.painting = 20;
    times.answering = 15;
    times.grace = 2;
  }

  void Make(std::size_t players) {
    game.emplace("1000", times, WordLists::Builtin(), 7,
                 [this](const std::string& id, const std::string& record) {
                   auto parsed = GameStateJson::Parse(record);
                   ASSERT_TRUE(parsed) << record;
                   EXPECT_LE(record.size(), 65527u);
                   received[id].push_back(*parsed);
                   sizes.push_back(record.size());
                 },
                 now);
    seats.clear();
    for (std::size_t i = 0; i < players; ++i) seats.push_back({std::string(1, static_cast<char>('a' + i)), true});
    game->SetSeats(seats, now);
  }
  void ReadyAll() {
    for (const GameSeat& s : seats) game->SetReady(s.id, true, now);
  }
  void Advance(double seconds) {
    now += static_cast<std::int64_t>(seconds * 1000);
    game->Tick(now);
  }
  void Command(const std::string& id, const std::string& text) { game->OnCommand(id, text, now); }
  void SetOnline(const std::string& id, bool online) {
    for (GameSeat& s : seats)
      if (s.id == id) s.online = online;
    game->SetSeats(seats, now);
  }
  // Starts a game of `players` and runs the start countdown.
  void StartGame(std::size_t players) {
    Make(players);
    ReadyAll();
    ASSERT_EQ(game->Stage(), GameState::PrepareTick);
    Advance(times.prepareTick + 0.01); // a stage starts a millisecond after the one it follows at the latest
    ASSERT_EQ(game->Stage(), GameState::Choosing);
  }
  const GameStateJson& Last(const std::string& id) { return received.at(id).back(); }
  // Runs the stages after the relay to their time-outs, back to the waiting stage.
  void RunOutTheGame() {
    for (int i = 0; i < 200 && game->Stage() != GameState::Prepare; ++i) Advance(60);
    ASSERT_EQ(game->Stage(), GameState::Prepare);
  }
  // Plays a relay of `players` where everyone acts at once: each draws kChunk, each guess is "猜" + the seat's id.
  void PlayRelay(std::size_t players) {
    StartGame(players);
    for (const GameSeat& s : seats) Command(s.id, Cw(0));
    for (int round = 1; round <= game->TotalRound(); ++round)
      for (const GameSeat& s : seats)
        Command(s.id, round % 2 == 1 ? Pt(round, kChunk, true) : As(round, "猜" + s.id));
    ASSERT_EQ(game->Stage(), GameState::Rewinding);
  }
  // The records of the stage-after-relay kind received by `id` (vote updates and drawing replies left out).
  std::vector<int> StagesOf(const std::string& id) {
    std::vector<int> stages;
    for (const GameStateJson& r : received[id])
      if (!r.VoteV2Sync.PlayerId && !r.RewindingPaints) stages.push_back(static_cast<int>(r.Stage));
    return stages;
  }

  test::CapturingLogSink log;
  GameTimes times;
  std::int64_t now = kT0;
  std::optional<RelayGame> game;
  std::vector<GameSeat> seats;
  std::map<std::string, std::vector<GameStateJson>> received;
  std::vector<std::size_t> sizes;
};

TEST_F(RelayGameTest, TheCountdownStartsOnlyWithFourToTwelvePlayersAllOnlineAndReady) {
  struct Case {
    std::size_t players;
    std::size_t ready;
    bool oneOffline;
    GameState expected;
  } cases[] = {
      {3, 3, false, GameState::Prepare},  {4, 3, false, GameState::Prepare}, {4, 4, true, GameState::Prepare},
      {4, 4, false, GameState::PrepareTick}, {12, 12, false, GameState::PrepareTick},
      {13, 13, false, GameState::Prepare},
  };
  for (const Case& c : cases) {
    Make(c.players);
    if (c.oneOffline) seats.back().online = false;
    game->SetSeats(seats, now);
    for (std::size_t i = 0; i < c.ready; ++i) game->SetReady(seats[i].id, true, now);
    EXPECT_EQ(game->Stage(), c.expected) << c.players << " players, " << c.ready << " ready";
  }

  // A player who takes the ready flag back during the countdown stops it; the waiting record is newer.
  Make(4);
  ReadyAll();
  const std::int64_t tick = Last("a").StartServerUTC;
  EXPECT_EQ(Last("a").TotalTickTime, 3.0f);
  game->SetReady("c", false, now);
  EXPECT_EQ(game->Stage(), GameState::Prepare);
  EXPECT_GT(Last("a").StartServerUTC, tick);
  EXPECT_EQ(Last("a").Stage, GameState::Prepare);
  Advance(10);
  EXPECT_EQ(game->Stage(), GameState::Prepare) << "the stopped countdown must not start the game";
}

TEST_F(RelayGameTest, FourPlayersPassTheirChainsSeatBySeatAndTheRoomGoesBackToWaiting) {
  StartGame(4);
  const std::vector<std::string> ids{"a", "b", "c", "d"};
  std::map<std::string, std::string> words;
  for (const std::string& id : ids) {
    const GameStateJson& r = Last(id);
    ASSERT_EQ(r.Stage, GameState::Choosing);
    ASSERT_EQ(r.Selection.size(), 3u);
    EXPECT_EQ(r.TotalRound, 4);
    EXPECT_EQ(r.Version, 11);
    words[id] = r.Selection[1];
  }
  for (const auto& [id, word] : words) EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](auto& w) { return w.second == word; }), 1);
  for (const std::string& id : ids) Command(id, Cw(1));
  EXPECT_EQ(game->Stage(), GameState::Painting) << "the stage ends as soon as everyone has chosen";

  // Round 1: each draws their own word, in two chunks.
  for (const std::string& id : ids) {
    EXPECT_EQ(Last(id).Question, words[id]);
    EXPECT_EQ(Last(id).PrevPlayerID, id);
    EXPECT_EQ(Last(id).TotalTickTime, 20.0f);
    Command(id, Pt(1, kChunk, false));
    Command(id, Pt(1, kOtherChunk, true));
  }
  // Round 2: the next seat guesses the drawing of the seat before.
  ASSERT_EQ(game->Stage(), GameState::Answering);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const GameStateJson& r = Last(ids[i]);
    const std::string& from = ids[(i + 3) % 4];
    EXPECT_EQ(r.NowRound, 2);
    EXPECT_EQ(r.PrevPlayerID, from);
    EXPECT_EQ(r.ConfirmState, eConfirmState::ValueOnLine);
    ASSERT_EQ(r.Paints.size(), 1u);
    EXPECT_EQ(r.Paints[0].first, from);
    EXPECT_EQ(r.Paints[0].second, (std::vector<std::string>{kChunk, kOtherChunk}));
    Command(ids[i], As(2, "猜" + ids[i]));
  }
  // Round 3: the guess becomes the next word to draw.
  ASSERT_EQ(game->Stage(), GameState::Painting);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(Last(ids[i]).Question, "猜" + ids[(i + 3) % 4]);
    EXPECT_EQ(Last(ids[i]).PrevPlayerID, ids[(i + 3) % 4]);
    Command(ids[i], Pt(3, kChunk, true));
  }
  ASSERT_EQ(game->Stage(), GameState::Answering);
  for (const std::string& id : ids) Command(id, As(4, "终"));
  EXPECT_EQ(game->Stage(), GameState::Rewinding);

  // Every player saw 1 2 3 4 3 4 5 (the first waiting record is the answer to "GCS"), each record newer than
  // the one before.
  for (const std::string& id : ids) {
    std::vector<int> stages;
    for (std::size_t i = 0; i < received[id].size(); ++i) {
      stages.push_back(static_cast<int>(received[id][i].Stage));
      if (i > 0) {
        EXPECT_GT(received[id][i].StartServerUTC, received[id][i - 1].StartServerUTC);
      }
    }
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 3, 4, 5})) << id;
  }
  // Chain a went a -> b -> c -> d and is kept for the replay.
  const RelayGame::Chain& chain = game->Chains().at(0);
  EXPECT_EQ(chain.starter, "a");
  ASSERT_EQ(chain.steps.size(), 5u);
  EXPECT_EQ(chain.steps[0].text, words["a"]);
  EXPECT_EQ(chain.steps[2].playerId, "b");
  EXPECT_EQ(chain.steps[2].text, "猜b");
  EXPECT_EQ(chain.steps[3].playerId, "c");
  EXPECT_EQ(chain.steps[3].text, "猜b");
  EXPECT_EQ(chain.steps[3].paint, std::vector<std::string>{kChunk});
  EXPECT_EQ(chain.steps[4].playerId, "d");
}

TEST_F(RelayGameTest, TheChainsAreReplayedVotedRatedPickedAndRankedThenTheRoomWaitsAgain) {
  std::vector<RelayGame::PlayerResult> stored;
  PlayRelay(4);
  game->SetResultSink([&](const std::string&, const std::vector<RelayGame::PlayerResult>& r) { stored = r; });
  // Chain a: step 1 is a's drawing, one record per step, each stamped later than the one before.
  GameStateJson step = Last("b");
  EXPECT_EQ(step.RewindingType, Rewinding::Paint);
  EXPECT_EQ(step.ThisPlayerID, "a");
  EXPECT_EQ(step.ThisPlayerZeltID, "a");
  EXPECT_EQ(step.NowRound, 1);
  EXPECT_EQ(step.TotalRound, 4);
  EXPECT_EQ(step.NowLoop, 1);
  EXPECT_EQ(step.Paint, std::vector<std::string>{kChunk});
  EXPECT_EQ(step.ConfirmState, eConfirmState::ValueOnLine);

  // Votes: b likes a's drawing 3 times, c dislikes it once (count as the client sends it: negative), a's own
  // like is dropped, a count past the cap is cut. Each change goes to everyone as a vote update.
  Command("b", R"({"cmd":"VT2","good":true,"count":3})");
  Command("c", R"({"cmd":"VT2","good":false,"count":-1})");
  Command("a", R"({"cmd":"VT2","good":true,"count":5})");
  Command("d", R"({"cmd":"VT2","good":true,"count":0})");
  Command("d", R"({"cmd":"VT2","good":true,"count":1000})");
  const GameStateJson& update = Last("a");
  ASSERT_TRUE(update.VoteV2Sync.PlayerId);
  EXPECT_EQ(*update.VoteV2Sync.PlayerId, "a");
  EXPECT_EQ(update.VoteV2Sync.chainGood, 3 + RelayGame::kMaxVoteCount);
  EXPECT_EQ(update.VoteV2Sync.chainBad, 1);
  EXPECT_TRUE(log.Contains("own drawing"));

  // "GRPS": one reply with the asked drawings of the chain being replayed; unknown ids are left out and a
  // player without a drawing in the chain gets an empty entry.
  Command("c", R"({"cmd":"GRPS","playerIds":["c","zz","b","c"]})");
  ASSERT_TRUE(Last("c").RewindingPaints);
  const auto& paints = *Last("c").RewindingPaints;
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].first, "c");
  EXPECT_EQ(paints[0].second.Paint, std::vector<std::string>{kChunk});
  EXPECT_EQ(paints[1].first, "b");
  EXPECT_TRUE(paints[1].second.Paint.empty());
  EXPECT_EQ(paints[1].second.ConfirmState, eConfirmState::NullOnLine);

  Advance(times.rewind + 0.01);
  EXPECT_EQ(Last("a").RewindingType, Rewinding::Answer);
  EXPECT_EQ(Last("a").ThisPlayerID, "b");
  EXPECT_EQ(Last("a").Answer, "猜b");
  Command("b", R"({"cmd":"VT2","good":true,"count":2})"); // no drawing on show: dropped
  Advance(times.rewind + 0.01);
  Advance(times.rewind + 0.01);
  Advance(times.rewind + 0.01);

  // Rating: the chain ends with d's guess; a's drawing is the best voted.
  const GameStateJson rating = Last("d");
  ASSERT_EQ(rating.Stage, GameState::Rating);
  EXPECT_EQ(rating.ThisPlayerID, "d");
  EXPECT_FALSE(rating.EndWithPainting);
  EXPECT_EQ(rating.FinalAnswer, "猜d");
  ASSERT_EQ(rating.ChainRank.size(), 2u);
  EXPECT_EQ(rating.ChainRank[0].PlayerId, "a");
  EXPECT_EQ(rating.ChainRank[0].good, 3 + RelayGame::kMaxVoteCount);
  EXPECT_EQ(rating.ChainRank[1].PlayerId, "c");

  // The starter picks: not their own, not someone else's turn; then the pick is shown.
  Advance(times.rate + 0.01);
  ASSERT_EQ(Last("a").Stage, GameState::OwnerRating);
  EXPECT_EQ(Last("a").StartPlayerID, "a");
  EXPECT_EQ(Last("a").PaintsOwner, (std::vector<std::string>{"a", "c"}));
  Command("a", R"({"cmd":"OR","playerId":"a"})");
  Command("b", R"({"cmd":"OR","playerId":"c"})");
  Command("a", R"({"cmd":"OR","playerId":"b"})");
  EXPECT_EQ(game->Stage(), GameState::OwnerRating);
  Command("a", R"({"cmd":"OR","playerId":"c"})");
  ASSERT_EQ(Last("b").Stage, GameState::OwnerRatingConfirm);
  EXPECT_EQ(Last("b").CurRate, "c");

  // Chain b: its starter goes offline, so the no-pick rule takes the best real drawing that is not b's.
  Advance(times.shown + 0.01);
  EXPECT_EQ(Last("a").NowLoop, 2);
  EXPECT_EQ(Last("a").ThisPlayerID, "b");
  for (int i = 0; i < 4; ++i) Advance(times.rewind + 0.01);
  Advance(times.rate + 0.01);
  SetOnline("b", false);
  ASSERT_EQ(Last("a").Stage, GameState::OwnerRatingConfirm);
  EXPECT_EQ(Last("a").CurRate, "d");
  SetOnline("b", true);

  // Chains c and d run to their time-outs; then Final with the cups, stored once.
  for (int i = 0; i < 30 && game->Stage() != GameState::Final; ++i) Advance(60);
  ASSERT_EQ(game->Stage(), GameState::Final);
  std::map<std::string, int> cups;
  for (const auto& [id, n] : Last("c").Scores) cups[id] = n;
  // a: the best-voted drawing of chain a (1); c: picked in chain a (2); d: picked in chain b (2); chains c and d
  // were picked by the rule: c's starter c takes a's drawing (2), d's starter d takes b's (2).
  EXPECT_EQ(cups, (std::map<std::string, int>{{"a", 3}, {"b", 2}, {"c", 2}, {"d", 2}}));
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].likes, 3 + RelayGame::kMaxVoteCount);
  EXPECT_EQ(stored[0].dislikes, 1);
  EXPECT_EQ(stored[0].tier, 1);
  EXPECT_EQ(stored[1].tier, 2);

  // Back in the room when every online player has sent "CF"; a "CF" outside Final is dropped.
  SetOnline("d", false);
  for (const char* id : {"a", "b"}) Command(id, R"({"cmd":"CF"})");
  EXPECT_EQ(game->Stage(), GameState::Final);
  Command("c", R"({"cmd":"CF"})");
  EXPECT_EQ(game->Stage(), GameState::Prepare);
  Command("c", R"({"cmd":"CF"})");
  EXPECT_TRUE(log.Contains("outside the ranking"));
  for (const char* id : {"a", "b", "c"}) {
    const std::vector<int> stages = StagesOf(id);
    std::vector<int> tail(stages.end() - 2, stages.end());
    EXPECT_EQ(tail, (std::vector<int>{9, 0})) << id;
    std::int64_t last = 0;
    for (const GameStateJson& r : received[id])
      if (!r.VoteV2Sync.PlayerId && !r.RewindingPaints) {
        EXPECT_GT(r.StartServerUTC, last) << id;
        last = r.StartServerUTC;
      }
  }
  // A new game needs everyone ready again.
  Advance(60);
  EXPECT_EQ(game->Stage(), GameState::Prepare);
}

TEST_F(RelayGameTest, AReplyToGrpsStaysWithinOneFrameAndLeavesOutWhatDoesNotFit) {
  // Chain a holds two drawings near the cap: a's (round 1) and c's (round 3).
  std::vector<std::uint8_t> raw(3000, 0);
  raw[0] = 1;
  raw[5] = 5;
  raw[12] = 1493 & 0xFF;
  raw[13] = 1493 >> 8;
  const std::string big = base64::Encode(raw);
  StartGame(4);
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Cw(0));
  for (int round = 1; round <= 4; ++round)
    for (const char* id : {"a", "b", "c", "d"}) {
      const bool large = (round == 1 && id[0] == 'a') || (round == 3 && id[0] == 'c');
      if (round % 2 == 0) Command(id, As(round, "猜"));
      else if (!large) Command(id, Pt(round, kChunk, true));
      else for (int i = 0; i < 14; ++i) Command(id, Pt(round, big, i == 13));
    }
  ASSERT_EQ(game->Stage(), GameState::Rewinding);
  Command("b", R"({"cmd":"GRPS","playerIds":["a","c"]})");
  ASSERT_TRUE(Last("b").RewindingPaints);
  ASSERT_EQ(Last("b").RewindingPaints->size(), 1u);
  EXPECT_EQ(Last("b").RewindingPaints->at(0).first, "a");
  EXPECT_EQ(Last("b").RewindingPaints->at(0).second.Paint.size(), 14u);
  EXPECT_TRUE(log.Contains("1 drawings left for a later request"));
  Command("b", R"({"cmd":"GRPS","playerIds":["c"]})");
  EXPECT_EQ(Last("b").RewindingPaints->at(0).first, "c");
  EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), RelayGame::kMaxRecordBytes);
  // Outside the replay it is dropped.
  RunOutTheGame();
  Command("b", R"({"cmd":"GRPS","playerIds":["c"]})");
  EXPECT_TRUE(log.Contains("outside the replay"));
}

TEST_F(RelayGameTest, MissingWordsDrawingsAndGuessesAreFilledInAfterTheGracePeriod) {
  StartGame(4);
  SetOnline("d", false);
  Command("a", Cw(0));
  Command("b", Cw(2));
  Command("c", Cw(1));
  ASSERT_EQ(game->Stage(), GameState::Painting) << "everyone online has chosen";
  EXPECT_EQ(game->Chains()[3].steps[0].state, eConfirmState::ValueCopyOffLine);
  EXPECT_FALSE(game->Chains()[3].steps[0].text.empty());

  // a draws; b starts but never finishes; c draws nothing; d stays away. A chunk sent within the grace counts.
  Command("a", Pt(1, kChunk, true));
  Advance(times.painting + times.grace - 0.5);
  Command("b", Pt(1, kChunk, false));
  EXPECT_EQ(game->Stage(), GameState::Painting);
  Advance(0.6);
  ASSERT_EQ(game->Stage(), GameState::Answering);
  // b guesses a's drawing; c gets b's unfinished one, d's chain goes to a with no drawing.
  EXPECT_EQ(Last("b").ConfirmState, eConfirmState::ValueOnLine);
  EXPECT_EQ(Last("c").ConfirmState, eConfirmState::ValueOnLine);
  EXPECT_EQ(Last("c").Paints.at(0).second, std::vector<std::string>{kChunk});
  EXPECT_EQ(Last("d").Stage, GameState::Choosing) << "an offline player is sent nothing";
  EXPECT_EQ(Last("a").PrevPlayerID, "d");
  EXPECT_EQ(Last("a").ConfirmState, eConfirmState::NullOffLine);
  EXPECT_TRUE(Last("a").Paints.at(0).second.empty());

  // d comes back and asks for the current stage: their own record, same stage start, fresh sending time.
  SetOnline("d", true);
  const std::int64_t start = Last("a").StartServerUTC;
  Advance(1);
  Command("d", R"({"cmd":"GCS"})");
  EXPECT_EQ(Last("d").Stage, GameState::Answering);
  EXPECT_EQ(Last("d").StartServerUTC, start);
  EXPECT_EQ(Last("d").CurrentServerUTC, now);
  EXPECT_EQ(Last("d").PrevPlayerID, "c");
  EXPECT_EQ(Last("d").ConfirmState, eConfirmState::NullOnLine) << "c was online and drew nothing";

  // Guesses: a answers, b sends an empty one, c and d none. The next painters draw the stand-ins.
  Command("a", As(2, "苹果"));
  Command("b", As(2, ""));
  Advance(times.answering + times.grace);
  ASSERT_EQ(game->Stage(), GameState::Painting);
  const auto& chains = game->Chains();
  EXPECT_EQ(chains[3].steps[2].state, eConfirmState::ValueOnLine);
  EXPECT_EQ(chains[0].steps[2].state, eConfirmState::ValueOnLintIllegal);
  EXPECT_EQ(chains[0].steps[2].text, chains[0].steps[0].text);
  EXPECT_EQ(chains[1].steps[2].state, eConfirmState::NullOnLine);
  EXPECT_EQ(Last("c").Question, chains[0].steps[0].text);
  EXPECT_EQ(Last("b").Question, "苹果");
}

TEST_F(RelayGameTest, AGameKeepsTheRoomSettingsItStartedWith) {
  times.painting = 0; // the room's drawing time
  Make(4);
  game->SetRoomSettings(R"({"paintTime":45,"dictName":"动物","maxRound":3})");
  ReadyAll();
  Advance(times.prepareTick + 0.01);
  ASSERT_EQ(game->Stage(), GameState::Choosing);
  const auto& animals = WordLists::Builtin().Lists().at(1);
  ASSERT_EQ(animals.first, "动物");
  for (const std::string& word : Last("a").Selection)
    EXPECT_NE(std::find(animals.second.begin(), animals.second.end(), word), animals.second.end()) << word;
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Cw(0));
  EXPECT_EQ(Last("a").TotalTickTime, 45.0f);
  EXPECT_EQ(Last("a").TotalRound, 3);
  game->SetRoomSettings(R"({"paintTime":90})");
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Pt(1, kChunk, true));
  for (const char* id : {"a", "b", "c", "d"}) Command(id, As(2, "猜"));
  EXPECT_EQ(Last("a").Stage, GameState::Painting);
  EXPECT_EQ(Last("a").TotalTickTime, 45.0f) << "a change during the game waits for the next one";
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Pt(3, kChunk, true));
  EXPECT_EQ(game->Stage(), GameState::Rewinding);
  RunOutTheGame();
  EXPECT_TRUE(std::any_of(received["a"].begin(), received["a"].end(), [](const GameStateJson& r) {
    return r.Stage == GameState::Rating && r.EndWithPainting;
  })) << "three rounds: the chains end with a drawing";

  game->SetRoomSettings("{not json");
  EXPECT_TRUE(log.Contains("settings unreadable"));
  ReadyAll();
  Advance(times.prepareTick + 0.01);
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Cw(0));
  EXPECT_EQ(Last("a").TotalTickTime, 60.0f);
  EXPECT_EQ(Last("a").TotalRound, 4);
}

TEST_F(RelayGameTest, MalformedAndOutOfTurnCommandsAreLoggedAndDropped) {
  StartGame(4);
  struct Case {
    std::string text;
    std::string logged;
  } cases[] = {
      {"not json", "command from \"a\" dropped"},
      {R"({"cmd":"CW","index":3})", "names no candidate"},
      {R"({"cmd":"CW","index":"1"})", "\"CW\" dropped"},
      {Pt(1, kChunk, true), "\"PT\" from \"a\" out of turn"},
      {As(2, "x"), "\"AS\" from \"a\" out of turn"},
      {R"({"cmd":"VT2","good":true,"count":1})", "\"VT2\" from \"a\" outside the replay"},
      {R"({"cmd":"OR","playerId":"b"})", "\"OR\" out of its stage"},
      {R"({"cmd":"CF"})", "outside the ranking"},
      {R"({"cmd":"XX"})", "not handled"},
  };
  for (const Case& c : cases) {
    Command("a", c.text);
    EXPECT_TRUE(log.Contains(c.logged)) << c.text;
    EXPECT_FALSE(game->Chains()[0].steps[0].done) << c.text;
  }
  Command("a", Cw(0));
  const std::string chosen = game->Chains()[0].steps[0].text;
  Command("a", Cw(1)); // the first choice holds
  EXPECT_EQ(game->Chains()[0].steps[0].text, chosen);
  Command("zz", Cw(0)); // not a player of this game
  EXPECT_TRUE(log.Contains("\"CW\" from \"zz\" out of turn"));

  for (const char* id : {"b", "c", "d"}) Command(id, Cw(0));
  ASSERT_EQ(game->Stage(), GameState::Painting);
  Command("a", Pt(2, kChunk, true));                            // wrong round
  Command("a", Pt(1, "AQAAAAEF/38AAAAABAB/f5lmsow=", false));   // a stroke past the chunk's points
  Command("a", Pt(1, "////", false));                            // not a chunk
  EXPECT_TRUE(game->Chains()[0].steps[1].paint.empty());
  EXPECT_TRUE(log.Contains("reaches past the chunk's points"));
  EXPECT_TRUE(log.Contains("shorter than its line count"));
}

TEST_F(RelayGameTest, ADrawingIsCutToItsFirstChunksWithinTheCap) {
  StartGame(4);
  for (const char* id : {"a", "b", "c", "d"}) Command(id, Cw(0));
  // Chunks of 4,000 Base64 characters: 3,000 bytes, one stroke of 1,493 points.
  std::vector<std::uint8_t> raw(3000, 0);
  raw[0] = 1;
  raw[5] = 5;
  raw[12] = 1493 & 0xFF;
  raw[13] = 1493 >> 8;
  const std::string big = base64::Encode(raw);
  devserver::DrawingChunkShape shape;
  std::string error;
  ASSERT_TRUE(devserver::CheckDrawingChunk(big, shape, error)) << error;
  for (int i = 0; i < 20; ++i) Command("a", Pt(1, big, i == 19));
  const RelayGame::Step& step = game->Chains()[0].steps[1];
  EXPECT_EQ(step.paint.size(), RelayGame::kMaxDrawingBytes / (big.size() + 3));
  EXPECT_LE(step.paintBytes, RelayGame::kMaxDrawingBytes);
  EXPECT_TRUE(step.cut);
  EXPECT_TRUE(step.done);
  EXPECT_TRUE(log.Contains("it is cut after 14 chunks"));
  for (const char* id : {"b", "c", "d"}) Command(id, Pt(1, kChunk, true));
  ASSERT_EQ(game->Stage(), GameState::Answering);
  EXPECT_EQ(Last("b").Paints.at(0).second.size(), 14u);
  EXPECT_LT(*std::max_element(sizes.begin(), sizes.end()), 65527u);
}

TEST(WordListsTest, ListsAreReadAndCandidatesDrawnDistinctFromTheNamedLists) {
  const WordLists lists = WordLists::Parse("# comment\nstray\n[一]\n 甲 \n乙\n甲\n\n[空]\n[二]\n丙\n");
  ASSERT_EQ(lists.Lists().size(), 2u);
  EXPECT_EQ(lists.Lists()[0].first, "一");
  EXPECT_EQ(lists.Lists()[0].second, (std::vector<std::string>{"甲", "乙"}));
  Random random(3);
  struct Case {
    const char* names;
    std::vector<std::string> taken;
    std::vector<std::string> pool;
  } cases[] = {
      {"二", {}, {"丙"}},
      {"一#二", {}, {"甲", "乙", "丙"}},
      {"不存在", {}, {"甲", "乙"}},      // unknown names fall back to the first list
      {"一#二", {"甲", "乙"}, {"丙"}},   // fresh words first
  };
  for (const Case& c : cases) {
    const std::vector<std::string> drawn = lists.Draw(c.names, 1, c.taken, random);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(std::find(c.pool.begin(), c.pool.end(), drawn[0]), c.pool.end()) << c.names;
  }
  std::vector<std::string> all = lists.Draw("一#二", 5, {}, random);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"丙", "乙", "甲"}));

  const WordLists& builtin = WordLists::Builtin();
  ASSERT_FALSE(builtin.Lists().empty());
  EXPECT_EQ(builtin.Lists()[0].first, "乱七八糟");
  EXPECT_GE(builtin.Lists()[0].second.size(), RelayGame::kMaxPlayers * RelayGame::kCandidates);
}

TEST(WordListsTest, ARoomsNamesChooseOfficialListsThenSharedOnesWithinBounds) {
  const WordLists official = WordLists::Parse("[一]\n甲\n[二]\n乙\n");
  const WordLists::SharedLookup shared = [](const std::string& name) -> std::optional<std::vector<std::string>> {
    if (name == "猫狗") return std::vector<std::string>{"猫", "狗"};
    if (name == "空的") return std::vector<std::string>{};
    return std::nullopt;
  };
  struct Case {
    const char* names;
    std::vector<std::string> lists, used;
  } cases[] = {
      {"二#猫狗", {"二", "猫狗"}, {"猫狗"}},
      {"猫狗#猫狗##", {"猫狗"}, {"猫狗"}},           // repeats and empty parts
      {"不存在#空的", {"一"}, {}},                    // nothing known: the first official list
      {"一#二#猫狗#一二", {"一", "二", "猫狗"}, {"猫狗"}}, // a fourth name is dropped
      {"一二三四五六七八九十一二三四五#二", {"二"}, {}},   // a name of 15 is dropped
      {"", {"一"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> used;
    const WordLists chosen = official.Choose(c.names, shared, used);
    std::vector<std::string> names;
    for (const auto& [name, words] : chosen.Lists()) names.push_back(name);
    EXPECT_EQ(names, c.lists) << c.names;
    EXPECT_EQ(used, c.used) << c.names;
  }
  std::vector<std::string> used;
  EXPECT_EQ(official.Choose("猫狗", nullptr, used).Lists().at(0).first, "一") << "no lookup: official lists only";
}

TEST_F(RelayGameTest, CandidatesComeFromTheRoomsSharedDictionaryAndItsUseIsCounted) {
  Make(4);
  std::vector<std::vector<std::string>> uses;
  game->SetSharedDictionaries(
      [](const std::string& name) -> std::optional<std::vector<std::string>> {
        if (name != "我的词库") return std::nullopt;
        return std::vector<std::string>{"甲乙", "丙丁", "戊己", "庚辛", "壬癸", "子丑", "寅卯", "辰巳", "午未", "申酉",
                                        "戌亥", "东西", "南北"};
      },
      [&uses](const std::vector<std::string>& names) { uses.push_back(names); });
  game->SetRoomSettings(R"({"paintTime":60,"dictName":"我的词库","maxRound":4,"loop":1,"mode":0})");
  ReadyAll();
  Advance(times.prepareTick + 0.01);
  ASSERT_EQ(game->Stage(), GameState::Choosing);
  const std::set<std::string> dictionary{"甲乙", "丙丁", "戊己", "庚辛", "壬癸", "子丑", "寅卯",
                                         "辰巳", "午未", "申酉", "戌亥", "东西", "南北"};
  std::set<std::string> all;
  for (const RelayGame::Chain& chain : game->Chains()) {
    ASSERT_EQ(chain.candidates.size(), RelayGame::kCandidates);
    for (const std::string& w : chain.candidates) {
      EXPECT_TRUE(dictionary.count(w)) << w;
      all.insert(w);
    }
  }
  EXPECT_EQ(all.size(), 4 * RelayGame::kCandidates) << "distinct while the dictionary holds enough";
  EXPECT_EQ(uses, (std::vector<std::vector<std::string>>{{"我的词库"}}));
}

TEST(DrawingChunkTest, ChunksAreCheckedAgainstTheBytesPresent) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t lines, points;
  } cases[] = {
      {"AQAAAAEF/38AAAAAAwB/f5lmsow=", true, 1, 3},
      {"AgAAAAAKAAD/AAAAAgACyDOZ/wACAAIAAAD+/n+ZZn8=", true, 2, 4},
      {"AAAAAA==", true, 0, 0},
      {"AQAAAAEF/38AAAAAAwB/f5lmsoyq", true, 1, 3},   // a trailing odd byte is ignored
      {"AQAAAAEF/38AAAAAAwB/f5lmso", false, 0, 0},    // not a multiple of 4
      {"AAAA", false, 0, 0},                          // 3 bytes
      {"/////w==", false, 0, 0},                      // negative count
      {"AQAAAA==", false, 0, 0},                      // no line table
      {"////fw==", false, 0, 0},                      // 2^31 - 1 lines: the product must not wrap
      {"AQAAAAEF/38AAAAABAB/f5lmsow=", false, 0, 0},  // 4 points named, 3 present
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    devserver::DrawingChunkShape shape;
    std::string error;
    EXPECT_EQ(devserver::CheckDrawingChunk(c.text, shape, error), c.ok) << c.text << ": " << error;
    if (c.ok) {
      EXPECT_EQ(shape.lines, c.lines);
      EXPECT_EQ(shape.points, c.points);
    }
  }
}

TEST(GameTimesTest, StageLengthsAreReadFromTheOption) {
  GameTimes times;
  std::string error;
  ASSERT_TRUE(GameTimes::Parse("tick=1,choose=3,paint=4.5,answer=4,grace=0.5", times, error)) << error;
  EXPECT_EQ(times.prepareTick, 1);
  EXPECT_EQ(times.choosing, 3);
  EXPECT_EQ(times.painting, 4.5);
  EXPECT_EQ(times.answering, 4);
  EXPECT_EQ(times.grace, 0.5);
  for (const char* bad : {"tick", "tick=", "tick=-1", "nap=2", "paint=1e9", "paint=nan"})
    EXPECT_FALSE(GameTimes::Parse(bad, times, error)) << bad;
  EXPECT_EQ(times.prepareTick, 1) << "a refused option changes nothing";
}

} // namespace
} // namespace qb
