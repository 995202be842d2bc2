// The relay's stages, timers, chains and records.
#include "devserver/game/RelayGame.h"

#include "devserver/game/DrawingChunk.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "platform/json/JsonRecord.h"
#include "game/PaintCache.h"
#include "game/Rewinding.h"
#include "game/VoteV2Info.h"
#include "room/BackToRoom.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/FetchPaintCache.h"
#include "room/OwnerVote.h"
#include "room/PlayerVoteV2.h"
#include "room/PlayerChooseWord.h"
#include "room/PlayerConfirmAnswer.h"
#include "room/PlayerConfirmPaint.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qb::devserver {
namespace {

// Runs one room's game as a state machine driven by the caller's clock. Enter is where the stage
// changes: it stamps the start, sets the deadline and broadcasts. A stage ends through CloseStage,
// called by Tick at the deadline or by Evaluate as soon as nobody is left to wait for. OnCommand
// parses a client's text and passes it to a handler that records the input, then mostly lets
// Evaluate decide whether to move on. StartGame builds the chains and StartReplay the votes, which
// the later stages index by round_, replayChain_ and replayStep_.
constexpr std::int32_t kProtocolVersion = 11;
constexpr std::size_t kChunkOverhead = 3; // a chunk's quotes and comma inside a record's array
constexpr json::ParseLimits kCommandLimits{65536, 8};
constexpr double kMinPaintTime = 5, kMaxPaintTime = 600;

// The code of a game command, read before the command's own record.
struct CommandCode {
  std::string cmd;
  static constexpr auto Fields() { return json::FieldList(json::F("cmd", &CommandCode::cmd, 16)); }
};

// The record the game server pushes (message 95), with the keys this server fills in. Keys it never sets stay
// out: a present "VoteV2Sync" or "RewindingPaints" would turn the record into something other than a state.
struct StageRecord {
  std::int32_t Version = kProtocolVersion;
  GameState Stage = GameState::Prepare;
  std::int64_t StartServerUTC = 0;
  std::int64_t CurrentServerUTC = 0;
  float TotalTickTime = 0;
  std::vector<std::string> Selection;
  std::string Question;
  std::int32_t TotalRound = 0;
  std::int32_t NowRound = 0;
  std::int32_t TotalLoop = 0;
  // Counts from 1, while RewindingChainIndex carries the same chain counted from 0.
  std::int32_t NowLoop = 0;
  eConfirmState ConfirmState = eConfirmState::None;
  // Filled while answering only, with a single entry: the drawing the receiver has to guess.
  json::OrderedMap<std::vector<std::string>> Paints;
  std::string PrevPlayerID;
  // The replay and the stages after it.
  Rewinding RewindingType = Rewinding::None;
  std::int32_t RewindingChainIndex = 0;
  // Set only for a replay step that shows a drawing. A drawing without chunks is a set but empty
  // list, which differs from the unset value of a guess step.
  std::optional<std::vector<std::string>> Paint;
  std::optional<std::string> ThisPlayerID;
  std::string ThisPlayerZeltID;
  std::string Answer;
  bool EndWithPainting = false;
  std::string FinalAnswer;
  std::vector<VoteV2Info> ChainRank;
  std::vector<std::string> PaintsOwner;
  std::string StartPlayerID;
  std::string CurRate;
  json::OrderedMap<std::int32_t> Scores;

  static constexpr auto Fields() {
    using T = StageRecord;
    return json::FieldList(json::F("Version", &T::Version), json::F("Stage", &T::Stage),
                           json::F("StartServerUTC", &T::StartServerUTC),
                           json::F("CurrentServerUTC", &T::CurrentServerUTC),
                           json::F("TotalTickTime", &T::TotalTickTime), json::F("Selection", &T::Selection),
                           json::F("Question", &T::Question), json::F("TotalRound", &T::TotalRound),
                           json::F("NowRound", &T::NowRound), json::F("TotalLoop", &T::TotalLoop),
                           json::F("ConfirmState", &T::ConfirmState), json::F("Paints", &T::Paints),
                           json::F("PrevPlayerID", &T::PrevPlayerID), json::F("NowLoop", &T::NowLoop),
                           json::F("RewindingType", &T::RewindingType),
                           json::F("RewindingChainIndex", &T::RewindingChainIndex), json::F("Paint", &T::Paint),
                           json::F("ThisPlayerID", &T::ThisPlayerID),
                           json::F("ThisPlayerZeltID", &T::ThisPlayerZeltID), json::F("Answer", &T::Answer),
                           json::F("EndWithPainting", &T::EndWithPainting),
                           json::F("FinalAnswer", &T::FinalAnswer), json::F("ChainRank", &T::ChainRank),
                           json::F("PaintsOwner", &T::PaintsOwner), json::F("StartPlayerID", &T::StartPlayerID),
                           json::F("CurRate", &T::CurRate), json::F("Scores", &T::Scores));
  }
};

// A vote update: not a state, so it carries no stage or stamp.
struct VoteRecord {
  std::int32_t Version = kProtocolVersion;
  VoteV2Info VoteV2Sync;
  static constexpr auto Fields() {
    return json::FieldList(json::F("Version", &VoteRecord::Version), json::F("VoteV2Sync", &VoteRecord::VoteV2Sync));
  }
};

// The answer to "GRPS": drawings by player id.
struct PaintsRecord {
  std::int32_t Version = kProtocolVersion;
  json::OrderedMap<PaintCache> RewindingPaints;
  static constexpr auto Fields() {
    return json::FieldList(json::F("Version", &PaintsRecord::Version),
                           json::F("RewindingPaints", &PaintsRecord::RewindingPaints));
  }
};

bool Contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Client text in a log line.
std::string Shown(std::string_view text) { return "\"" + log::Escaped(text) + "\""; }

// The stages in which each player of the game owes a step. They get the grace time, a record per
// player, and an early end once everyone online is done.
bool IsPlaying(GameState stage) {
  return stage == GameState::Choosing || stage == GameState::Painting || stage == GameState::Answering;
}

} // namespace

// Works on a copy, so a bad pair anywhere leaves `times` as it was. Stages that are not named keep
// their value, the last of two equal names wins, and an empty text changes nothing.
bool GameTimes::Parse(std::string_view text, GameTimes& times, std::string& error) {
  GameTimes out = times;
  while (!text.empty()) {
    const std::size_t cut = std::min(text.find(','), text.size());
    const std::string_view pair = text.substr(0, cut);
    // Removes the pair and its comma: "tick=3,rate=5" has its cut at 6 and loses 7 characters. The
    // min covers the last pair, which has no comma after it.
    text.remove_prefix(std::min(cut + 1, text.size()));
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    // Stands for a missing or unreadable number, so that the range check below refuses these cases
    // too.
    double value = -1;
    if (eq != std::string_view::npos) {
      const std::string_view number = pair.substr(eq + 1);
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (ec != std::errc() || end != number.data() + number.size()) value = -1;
    }
    // from_chars also reads "inf" and "nan". A NaN would pass both comparisons, so the finite test
    // has to be there.
    if (!std::isfinite(value) || value < 0 || value > 3600) {
      error = "expected name=seconds (0 to 3600), got \"" + std::string(pair) + "\"";
      return false;
    }
    if (name == "tick") out.prepareTick = value;
    else if (name == "choose") out.choosing = value;
    else if (name == "paint") out.painting = value;
    else if (name == "answer") out.answering = value;
    else if (name == "grace") out.grace = value;
    else if (name == "rewind") out.rewind = value;
    else if (name == "rate") out.rate = value;
    else if (name == "pick") out.pick = value;
    else if (name == "shown") out.shown = value;
    else if (name == "final") out.final = value;
    else {
      error = "unknown stage \"" + std::string(name) +
              "\" (tick, choose, paint, answer, grace, rewind, rate, pick, shown, final)";
      return false;
    }
  }
  times = out;
  return true;
}

RelayGame::RelayGame(std::string roomId, GameTimes times, const WordLists& words, std::int32_t seed, Sender send,
                     std::int64_t nowMs)
    : roomId_(std::move(roomId)), times_(times), words_(words), random_(seed), send_(std::move(send)),
      stageStart_(nowMs) {}

// Replaces the seats but leaves players_ alone: a running game keeps the players it started with,
// and one whose seat is gone counts as offline. Evaluate follows because a departure can cancel
// the countdown or complete a round.
void RelayGame::SetSeats(std::vector<GameSeat> seats, std::int64_t nowMs) {
  seats_ = std::move(seats);
  // Ready marks of players without a seat are dropped, so someone who leaves and returns has to
  // get ready again.
  std::erase_if(ready_, [&](const std::string& id) {
    return std::none_of(seats_.begin(), seats_.end(), [&](const GameSeat& s) { return s.id == id; });
  });
  Evaluate(nowMs);
}

// Changes only what the next game will use, since StartGame copies these settings for the game it
// starts.
void RelayGame::SetRoomSettings(std::string_view customProperties) {
  DrawGameRoomCustomProperties props;
  std::string error;
  if (!customProperties.empty() && !json::FromText(customProperties, props, error))
    log::Warning("game: room {}: settings unreadable ({}); defaults used", roomId_, error);
  // Starts from the defaults each time, so a property that is no longer set does not keep its
  // earlier value.
  roomSettings_ = Settings{};
  // A paint time of 2 becomes 5 and one of 1000 becomes 600; zero or less keeps the default.
  if (props.paintTime > 0) roomSettings_.paintTime = std::clamp<double>(props.paintTime, kMinPaintTime, kMaxPaintTime);
  if (!props.dictName.empty()) roomSettings_.dictName = props.dictName;
  if (props.maxRound > 0) roomSettings_.maxRound = props.maxRound;
}

void RelayGame::SetReady(const std::string& playerId, bool ready, std::int64_t nowMs) {
  // Removing the id first keeps it in the list at most once, however often the player repeats the
  // message.
  std::erase(ready_, playerId);
  if (ready) ready_.push_back(playerId);
  Evaluate(nowMs);
}

// One seat that is offline or not ready is enough to hold the start back, as is a seat count
// outside the limits.
bool RelayGame::StartRuleHolds() const {
  if (seats_.size() < kMinPlayers || seats_.size() > kMaxPlayers) return false;
  return std::all_of(seats_.begin(), seats_.end(),
                     [&](const GameSeat& s) { return s.online && Contains(ready_, s.id); });
}

// Moves the game on when the current stage has nothing left to wait for. It makes at most one
// transition a call and must run after every change to the seats, the ready marks or the players'
// input, or the stage would last until its deadline.
void RelayGame::Evaluate(std::int64_t nowMs) {
  if (stage_ == GameState::Prepare && StartRuleHolds()) {
    Enter(GameState::PrepareTick, times_.prepareTick, nowMs);
  } else if (stage_ == GameState::PrepareTick && !StartRuleHolds()) {
    // Cancels the countdown but keeps the remaining ready marks. When the rule holds again, the
    // countdown starts over in full.
    Enter(GameState::Prepare, 0, nowMs);
  } else if (IsPlaying(stage_) && AllOnlineDone()) {
    CloseStage(nowMs);
  } else if (stage_ == GameState::OwnerRating &&
             (!chains_[static_cast<std::size_t>(replayChain_)].pick.empty() ||
              !IsOnline(chains_[static_cast<std::size_t>(replayChain_)].starter))) {
    // Nobody but the chain's starter may pick, so waiting is pointless once the pick is made or
    // the starter is offline.
    CloseStage(nowMs);
  } else if (stage_ == GameState::Final &&
             std::all_of(players_.begin(), players_.end(),
                         [&](const std::string& id) { return !IsOnline(id) || Contains(back_, id); })) {
    // Offline players are not waited for; with all of them gone the ranking closes at once.
    CloseStage(nowMs);
  }
}

// Whatever the new stage's records read, such as round_, replayStep_ or results_, must be set
// before this call, because it broadcasts before it returns.
void RelayGame::Enter(GameState stage, double seconds, std::int64_t nowMs) {
  stage_ = stage;
  stageStart_ = std::max(nowMs, stageStart_ + 1); // strictly later than the stage before
  stageSeconds_ = seconds;
  // The grace time extends the server's deadline only. With 90 s of painting and 2 s of grace the
  // clients are told 90, but the stage closes after 92, so input sent at the last moment still
  // counts.
  const double open = seconds + (IsPlaying(stage) ? times_.grace : 0);
  // The waiting stage has no deadline; only Evaluate can end it.
  closeAt_.reset();
  if (stage != GameState::Prepare) closeAt_ = stageStart_ + static_cast<std::int64_t>(std::llround(open * 1000));
  log::Info("game: room {}: stage {} round {}/{} for {} s", roomId_, static_cast<int>(stage), round_, totalRound_,
            seconds);
  Broadcast(nowMs);
}

// Closes one stage a call, even when called late. The next stage is timed from `nowMs` and not
// from the missed deadline, so it still gets its full length.
void RelayGame::Tick(std::int64_t nowMs) {
  if (closeAt_ && nowMs >= *closeAt_) CloseStage(nowMs);
}

// Empty in the waiting stage, when no timer is needed. The value changes with each stage, so it
// has to be read again after any call that may move the game on.
std::optional<std::int64_t> RelayGame::NextWake() const { return closeAt_; }

// Ends the current stage and enters the next. It may run at the deadline with input still missing,
// so each case first settles what the players left open.
void RelayGame::CloseStage(std::int64_t nowMs) {
  switch (stage_) {
  case GameState::PrepareTick: return StartGame(nowMs);
  case GameState::Choosing:
  case GameState::Painting:
  case GameState::Answering:
    // Must come before round_ is raised and the stage changes, since it fills the step of the
    // round that is ending.
    FillMissing();
    // Choosing is round 0. With totalRound_ at 3 the game goes choose, paint 1, answer 2, paint 3,
    // and then the replay.
    if (round_ >= totalRound_) {
      log::Info("game: room {}: all {} rounds played", roomId_, totalRound_);
      return StartReplay(nowMs);
    }
    ++round_;
    // Odd rounds are drawn and even ones answered. A painting time above 0 in times_ overrides the
    // room's own paint time.
    return Enter(round_ % 2 == 1 ? GameState::Painting : GameState::Answering,
                 round_ % 2 == 1 ? (times_.painting > 0 ? times_.painting : settings_.paintTime) : times_.answering,
                 nowMs);
  case GameState::Rewinding: ++replayStep_; return EnterReplayStep(nowMs);
  case GameState::Rating: return Enter(GameState::OwnerRating, times_.pick, nowMs);
  case GameState::OwnerRating: {
    Chain& chain = chains_[static_cast<std::size_t>(replayChain_)];
    if (chain.pick.empty()) {
      // The starter did not pick, so the best-ranked drawer other than the starter is taken.
      // RankOf leaves out empty drawings, so there may be nobody to take.
      for (const auto& [drawer, votes] : RankOf(replayChain_))
        if (drawer != chain.starter) {
          chain.pick = drawer;
          break;
        }
      log::Info("game: room {}: chain {} not picked in time; {}", roomId_, replayChain_,
                chain.pick.empty() ? std::string("no drawing to pick") : "taken: " + Shown(chain.pick));
    }
    // Without a pick there is nothing to show, so the confirmation stage is skipped.
    if (chain.pick.empty()) return AfterChain(nowMs);
    return Enter(GameState::OwnerRatingConfirm, times_.shown, nowMs);
  }
  case GameState::OwnerRatingConfirm: return AfterChain(nowMs);
  case GameState::Final:
    // Everyone has to get ready again; otherwise the waiting stage would start the next countdown
    // by itself.
    ready_.clear();
    round_ = 0;
    // Marks that no replay is running, which VotesOf, SharedRecord and OnFetchPaints test before
    // they index a chain.
    replayChain_ = -1;
    return Enter(GameState::Prepare, 0, nowMs);
  // Drops the deadline of a stage that has no successor here, so Tick does not close it again and
  // again.
  default: closeAt_.reset();
  }
}

void RelayGame::StartReplay(std::int64_t nowMs) {
  // votes_ runs parallel to chains_, with one entry for each drawing in round order. With four
  // rounds, steps 1 and 3 give two entries. A chain has no more rounds than there are players, so
  // no drawer occurs twice in it and the id is enough to find an entry.
  votes_.assign(chains_.size(), {});
  for (std::size_t c = 0; c < chains_.size(); ++c)
    for (int k = 1; k <= totalRound_; k += 2)
      votes_[c].emplace_back(chains_[c].steps[static_cast<std::size_t>(k)].playerId, Votes{});
  back_.clear();
  results_.clear();
  replayChain_ = 0;
  // Step 0 is only the chosen word, which step 1 carries as its text, so the replay begins with
  // the first drawing.
  replayStep_ = 1;
  EnterReplayStep(nowMs);
}

// Shows the step replayStep_ points at, or goes on to the rating once the chain's last step has
// been shown.
void RelayGame::EnterReplayStep(std::int64_t nowMs) {
  if (replayStep_ > totalRound_) return Enter(GameState::Rating, times_.rate, nowMs);
  Enter(GameState::Rewinding, times_.rewind, nowMs);
}

void RelayGame::AfterChain(std::int64_t nowMs) {
  // With four chains, replayChain_ 3 is the last one and leads to the ranking.
  if (static_cast<std::size_t>(replayChain_ + 1) >= chains_.size()) return EnterFinal(nowMs);
  ++replayChain_;
  replayStep_ = 1;
  EnterReplayStep(nowMs);
}

// Turns votes and picks into cups and tiers. A picked drawer gets 2 cups, the best-voted drawer of
// a chain 1 more, and a player with more dislikes than likes over the whole game loses 1. Someone
// picked once who also leads that chain, with 5 likes and 3 dislikes in all, ends with 3.
void RelayGame::EnterFinal(std::int64_t nowMs) {
  results_.clear();
  for (const std::string& id : players_) results_.push_back({id});
  // The pointers it returns stay valid because results_ does not grow after the loop above.
  auto resultOf = [&](const std::string& id) -> PlayerResult* {
    for (PlayerResult& r : results_)
      if (r.id == id) return &r;
    return nullptr;
  };
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    for (const auto& [drawer, votes] : votes_[c])
      if (PlayerResult* r = resultOf(drawer)) {
        r->likes += votes.good;
        r->dislikes += votes.bad;
      }
    if (PlayerResult* r = resultOf(chains_[c].pick)) r->cups += 2;
    const auto rank = RankOf(static_cast<int>(c));
    // Only a positive balance earns the cup, so a chain without votes gives none. On a tie the
    // earlier drawer of the chain gets it, because RankOf keeps the round order.
    if (!rank.empty() && rank.front().second.good - rank.front().second.bad > 0)
      if (PlayerResult* r = resultOf(rank.front().first)) r->cups += 1;
  }
  // Runs after all chains are added up, since it compares totals. Equal counts cost nothing, and a
  // player without cups can end at -1.
  for (PlayerResult& r : results_)
    if (r.dislikes > r.likes) r.cups -= 1;
  for (PlayerResult& r : results_) {
    std::vector<std::int32_t> above;
    for (const PlayerResult& o : results_)
      if (o.cups > r.cups && std::find(above.begin(), above.end(), o.cups) == above.end())
        above.push_back(o.cups);
    // The tier is one more than the number of different higher scores: cups of 3, 3, 1 and 0 give
    // tiers 1, 1, 2 and 3.
    r.tier = static_cast<int>(above.size()) + 1;
  }
  back_.clear();
  if (resultSink_) resultSink_(roomId_, results_);
  Enter(GameState::Final, times_.final, nowMs);
}

// Null when there is no such chain or the player drew nothing in it. The pointer leads into votes_
// and holds until StartReplay builds the votes anew.
RelayGame::Votes* RelayGame::VotesOf(int chain, const std::string& drawer) {
  if (chain < 0 || static_cast<std::size_t>(chain) >= votes_.size()) return nullptr;
  for (auto& [id, votes] : votes_[static_cast<std::size_t>(chain)])
    if (id == drawer) return &votes;
  return nullptr;
}

// The drawers of a chain, best balance of likes and dislikes first. The index is not checked, so
// it must name an existing chain.
std::vector<std::pair<std::string, RelayGame::Votes>> RelayGame::RankOf(int chain) const {
  std::vector<std::pair<std::string, Votes>> rank;
  const Chain& c = chains_[static_cast<std::size_t>(chain)];
  for (const auto& [drawer, votes] : votes_[static_cast<std::size_t>(chain)]) {
    // A structured binding is named through a reference: clang 14 (the fuzz build) cannot capture one.
    const std::string& id = drawer;
    // Counts a drawer only if strokes arrived. FillMissing gives such a step the state ValueOnLine
    // at the end of the painting round; answer steps have no paint and never match.
    const bool real = std::any_of(c.steps.begin(), c.steps.end(), [&](const Step& s) {
      return s.playerId == id && !s.paint.empty() && s.state == eConfirmState::ValueOnLine;
    });
    if (real) rank.emplace_back(drawer, votes);
  }
  // The stable sort keeps round order among equals: balances of 2, 5 and 2 become 5, the first 2,
  // the second 2.
  std::stable_sort(rank.begin(), rank.end(), [](const auto& a, const auto& b) {
    return a.second.good - a.second.bad > b.second.good - b.second.bad;
  });
  return rank;
}

// Needs at least one seat, which the start rule ensures: the round limit below is clamped to the
// player count, and the step owners are taken modulo it.
void RelayGame::StartGame(std::int64_t nowMs) {
  settings_ = roomSettings_; // a game keeps the settings it started with
  players_.clear();
  chains_.clear();
  std::vector<std::string> taken, sharedUsed;
  const WordLists chosen = words_.Choose(settings_.dictName, sharedLookup_, sharedUsed);
  if (!sharedUsed.empty() && useSink_) useSink_(sharedUsed);
  for (const GameSeat& s : seats_) {
    players_.push_back(s.id);
    Chain chain;
    chain.starter = s.id;
    chain.candidates = chosen.Draw(settings_.dictName, kCandidates, taken, random_);
    // Words offered to earlier seats are passed to the next Draw call as already taken.
    taken.insert(taken.end(), chain.candidates.begin(), chain.candidates.end());
    chains_.push_back(std::move(chain));
  }
  // At most one round per player, so a chain does not come back to someone who already had it: a
  // limit of 8 with 5 players gives 5.
  totalRound_ = std::clamp(settings_.maxRound, 1, static_cast<int>(players_.size()));
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    // One more than the rounds, because step 0 holds the chosen word.
    chains_[c].steps.resize(static_cast<std::size_t>(totalRound_) + 1);
    // Step k of chain c belongs to player (c + max(k, 1) - 1) mod n. With 4 players, chain 2 has
    // steps 0 and 1 with player 2, step 2 with player 3, step 3 with player 0 and step 4 with
    // player 1. The starter thus chooses the word and also makes the first drawing.
    for (int k = 0; k <= totalRound_; ++k)
      chains_[c].steps[static_cast<std::size_t>(k)].playerId =
          players_[(c + static_cast<std::size_t>(std::max(k, 1) - 1)) % players_.size()];
  }
  round_ = 0;
  Enter(GameState::Choosing, times_.choosing, nowMs);
}

// Gives -1 for someone who took a seat after the game began, as players_ is fixed at the start.
int RelayGame::PlayerIndex(const std::string& playerId) const {
  const auto it = std::find(players_.begin(), players_.end(), playerId);
  return it == players_.end() ? -1 : static_cast<int>(it - players_.begin());
}

// The inverse of the owner rule in StartGame; the two must change together. With 4 players, player
// 0 in round 3 gives 0 - 3 + 1 = -2, which becomes chain 2. The added n is needed because % keeps
// the negative sign in C++.
int RelayGame::ChainOf(int player, int round) const {
  const int n = static_cast<int>(players_.size());
  return ((player - std::max(round, 1) + 1) % n + n) % n;
}

// Looks at the seats and not at players_, so a player who left the room is offline here.
bool RelayGame::IsOnline(const std::string& playerId) const {
  return std::any_of(seats_.begin(), seats_.end(), [&](const GameSeat& s) { return s.id == playerId && s.online; });
}

// The step the player has to fill in the current round, or null for an outsider or outside the
// playing stages. The pointer leads into chains_ and is valid until the next StartGame.
RelayGame::Step* RelayGame::OwedStep(const std::string& playerId) {
  const int p = PlayerIndex(playerId);
  if (p < 0 || !IsPlaying(stage_)) return nullptr;
  return &chains_[static_cast<std::size_t>(ChainOf(p, round_))].steps[static_cast<std::size_t>(round_)];
}

// Ignores offline players, whose steps FillMissing completes afterwards. Call it in a playing
// stage only, since round_ is used as an index into the steps.
bool RelayGame::AllOnlineDone() const {
  bool anyOnline = false;
  for (std::size_t p = 0; p < players_.size(); ++p) {
    if (!IsOnline(players_[p])) continue;
    anyOnline = true;
    if (!chains_[static_cast<std::size_t>(ChainOf(static_cast<int>(p), round_))].steps[static_cast<std::size_t>(round_)].done)
      return false;
  }
  return anyOnline; // with nobody online the stage runs to its time
}

// Completes the current round's step in each chain, so that the next round and the replay find a
// text and a state in it whatever the players sent.
void RelayGame::FillMissing() {
  for (Chain& chain : chains_) {
    Step& step = chain.steps[static_cast<std::size_t>(round_)];
    const bool online = IsOnline(step.playerId);
    if (stage_ == GameState::Choosing) {
      if (step.done) continue;
      // Without candidates the text stays empty.
      if (!chain.candidates.empty())
        step.text = chain.candidates[static_cast<std::size_t>(random_.Range(0, static_cast<int>(chain.candidates.size())))];
      // The Copy states mark a word the server chose for the player, as against ValueOnLine for
      // the player's own choice.
      step.state = online ? eConfirmState::ValueCopyOnLine : eConfirmState::ValueCopyOffLine;
    } else if (stage_ == GameState::Painting) {
      // Done for finished drawings too: a drawing step carries the word it was made from, which
      // the replay shows as its question.
      step.text = chain.steps[static_cast<std::size_t>(round_ - 1)].text;
      if (!step.paint.empty()) step.state = eConfirmState::ValueOnLine; // the strokes that arrived
      else step.state = online ? eConfirmState::NullOnLine : eConfirmState::NullOffLine;
    } else if (step.state == eConfirmState::ValueOnLine) {
      // A guess that was accepted stays as it is.
      continue;
    } else {
      // No usable guess: the next player draws the word the drawing was of.
      step.text = chain.steps[static_cast<std::size_t>(round_ - 2)].text;
      // An empty guess keeps the state OnAnswer gave it; only its text is replaced.
      if (step.state != eConfirmState::ValueOnLintIllegal)
        step.state = online ? eConfirmState::NullOnLine : eConfirmState::NullOffLine;
    }
    step.done = true;
  }
}

// Reads the command's code first and then the same text again as that command's own record.
// Whether the command fits the stage is left to the handlers. Branches that return early skip
// Evaluate, because votes, drawing requests and reports cannot end a stage.
void RelayGame::OnCommand(const std::string& playerId, std::string_view text, std::int64_t nowMs) {
  CommandCode code;
  std::string error;
  if (!json::FromText(text, code, error, kCommandLimits)) {
    log::Warning("game: room {}: command from {} dropped: {}", roomId_, Shown(playerId), error);
    return;
  }
  if (code.cmd == "GCS") {
    // Answers the asking player alone with the current record, which lets a client catch up
    // between broadcasts.
    send_(playerId, RecordFor(playerId, nowMs));
  } else if (code.cmd == "CW") {
    NetworkCommand::PlayerChooseWord cw;
    if (!json::FromText(text, cw, error, kCommandLimits)) return log::Warning("game: \"CW\" dropped: {}", error);
    OnChoose(playerId, cw.index);
  } else if (code.cmd == "PT") {
    NetworkCommand::PlayerConfirmPaint pt;
    if (!json::FromText(text, pt, error, kCommandLimits)) return log::Warning("game: \"PT\" dropped: {}", error);
    OnPaint(playerId, pt.round, std::move(pt.paint), pt.isFinal);
  } else if (code.cmd == "AS") {
    NetworkCommand::PlayerConfirmAnswer as;
    if (!json::FromText(text, as, error, kCommandLimits)) return log::Warning("game: \"AS\" dropped: {}", error);
    OnAnswer(playerId, as.round, std::move(as.answer));
  } else if (code.cmd == "VT2") {
    NetworkCommand::PlayerVoteV2 vt;
    if (!json::FromText(text, vt, error, kCommandLimits)) return log::Warning("game: \"VT2\" dropped: {}", error);
    return OnVote(playerId, vt.good, vt.count, nowMs);
  } else if (code.cmd == "OR") {
    NetworkCommand::OwnerVote vote;
    if (!json::FromText(text, vote, error, kCommandLimits)) return log::Warning("game: \"OR\" dropped: {}", error);
    OnPick(playerId, vote.playerId, nowMs);
  } else if (code.cmd == "CF") {
    OnBack(playerId, nowMs);
  } else if (code.cmd == "GRPS") {
    NetworkCommand::FetchPaintCache fetch;
    if (!json::FromText(text, fetch, error, kCommandLimits)) return log::Warning("game: \"GRPS\" dropped: {}", error);
    return OnFetchPaints(playerId, fetch.playerIds, nowMs);
  } else if (code.cmd == "RP" || code.cmd == "CRP") {
    return log::Info("game: room {}: report {} from {} noted", roomId_, Shown(code.cmd), Shown(playerId));
  } else {
    log::Info("game: room {}: command {} from {} not handled in this stage", roomId_, Shown(code.cmd), Shown(playerId));
    return;
  }
  Evaluate(nowMs);
}

// Accepts one choice per player; a second is dropped because the step is already done.
void RelayGame::OnChoose(const std::string& playerId, std::int32_t index) {
  Step* step = stage_ == GameState::Choosing ? OwedStep(playerId) : nullptr;
  if (!step || step->done) return log::Warning("game: room {}: \"CW\" from {} out of turn; dropped", roomId_, Shown(playerId));
  // In round 0 player and chain have the same index, as ChainOf(p, 0) is p. The index is valid
  // because OwedStep has found the player.
  const Chain& chain = chains_[static_cast<std::size_t>(PlayerIndex(playerId))];
  if (index < 0 || static_cast<std::size_t>(index) >= chain.candidates.size())
    return log::Warning("game: room {}: \"CW\" from {} names no candidate; dropped", roomId_, Shown(playerId));
  step->text = chain.candidates[static_cast<std::size_t>(index)];
  step->state = eConfirmState::ValueOnLine;
  step->done = true;
}

// Collects the chunks of a drawing until the final one. The round must match, so a late chunk of
// an earlier drawing is not added to this one. The step's state is left to FillMissing, which sets
// it when the stage closes.
void RelayGame::OnPaint(const std::string& playerId, std::int32_t round, std::string paint,
                        bool isFinal) {
  Step* step = stage_ == GameState::Painting ? OwedStep(playerId) : nullptr;
  if (!step || step->done || round != round_)
    return log::Warning("game: room {}: \"PT\" from {} out of turn; dropped", roomId_, Shown(playerId));
  DrawingChunkShape shape;
  std::string error;
  if (!CheckDrawingChunk(paint, shape, error)) {
    log::Warning("game: room {}: drawing chunk from {} dropped: {}", roomId_, Shown(playerId), error);
  } else if (step->cut || step->paintBytes + paint.size() + kChunkOverhead > kMaxDrawingBytes) {
    if (!step->cut)
      log::Warning("game: room {}: the drawing of {} passes {} bytes; it is cut after {} chunks", roomId_,
                   Shown(playerId), kMaxDrawingBytes, step->paint.size());
    step->cut = true;
  } else {
    step->paintBytes += paint.size() + kChunkOverhead;
    step->paint.push_back(std::move(paint));
  }
  // Holds even when this chunk was dropped, since the player is finished either way and the others
  // would otherwise wait for the deadline.
  if (isFinal) step->done = true;
}

void RelayGame::OnAnswer(const std::string& playerId, std::int32_t round, std::string answer) {
  Step* step = stage_ == GameState::Answering ? OwedStep(playerId) : nullptr;
  if (!step || step->done || round != round_)
    return log::Warning("game: room {}: \"AS\" from {} out of turn; dropped", roomId_, Shown(playerId));
  // A long answer is shortened, not refused.
  answer.resize(utf8::Utf16PrefixBytes(answer, kMaxAnswerUnits));
  step->done = true;
  // An empty answer still finishes the step. FillMissing later puts in the word of the drawing but
  // keeps this state.
  if (answer.empty()) {
    step->state = eConfirmState::ValueOnLintIllegal;
    return;
  }
  step->text = std::move(answer);
  step->state = eConfirmState::ValueOnLine;
}

void RelayGame::OnVote(const std::string& playerId, bool good, std::int32_t count, std::int64_t nowMs) {
  if (stage_ != GameState::Rewinding)
    return log::Info("game: room {}: \"VT2\" from {} outside the replay; dropped", roomId_, Shown(playerId));
  // Even steps of the replay show a guess, which cannot be voted on.
  if (replayStep_ % 2 == 0 || PlayerIndex(playerId) < 0) return; // no drawing on show, or not a player of the game
  const std::string& drawer =
      chains_[static_cast<std::size_t>(replayChain_)].steps[static_cast<std::size_t>(replayStep_)].playerId;
  // Only the size of the count matters, as `good` gives the direction: -3 counts as 3. It is
  // widened before llabs because the smallest 32-bit value has no positive counterpart.
  const std::int64_t magnitude = std::min<std::int64_t>(std::llabs(static_cast<std::int64_t>(count)), kMaxVoteCount);
  if (magnitude == 0) return;
  if (drawer == playerId) return log::Info("game: room {}: {} voted on their own drawing; dropped", roomId_, Shown(playerId));
  Votes* votes = VotesOf(replayChain_, drawer);
  if (!votes) return;
  (good ? votes->good : votes->bad) += static_cast<std::int32_t>(magnitude);
  VoteRecord update;
  update.VoteV2Sync.PlayerId = drawer;
  // The update carries the running totals and not the increment, so a client that missed one is
  // right again after the next.
  update.VoteV2Sync.good = update.VoteV2Sync.chainGood = votes->good;
  update.VoteV2Sync.bad = update.VoteV2Sync.chainBad = votes->bad;
  const std::string text = json::ToText(update);
  (void)nowMs;
  // Goes to every online seat, including the voter and those who are not in this game.
  for (const GameSeat& s : seats_)
    if (s.online) send_(s.id, text);
}

// Only records the pick; the Evaluate call after it in OnCommand closes the stage. The first valid
// pick stands.
void RelayGame::OnPick(const std::string& playerId, const std::string& drawer, std::int64_t nowMs) {
  (void)nowMs;
  if (stage_ != GameState::OwnerRating) return log::Warning("game: room {}: \"OR\" out of its stage; dropped", roomId_);
  Chain& chain = chains_[static_cast<std::size_t>(replayChain_)];
  if (playerId != chain.starter || !chain.pick.empty())
    return log::Warning("game: room {}: \"OR\" from {}, not the chain's starter; dropped", roomId_, Shown(playerId));
  // Checked against votes_, which lists every drawer of the chain, so a player whose drawing
  // stayed empty can be picked too.
  const bool drew = std::any_of(votes_[static_cast<std::size_t>(replayChain_)].begin(),
                                votes_[static_cast<std::size_t>(replayChain_)].end(),
                                [&](const auto& v) { return v.first == drawer; });
  if (!drew || drawer == playerId)
    return log::Warning("game: room {}: \"OR\" names {}, not another drawer of the chain; dropped", roomId_,
                        Shown(drawer));
  chain.pick = drawer;
}

void RelayGame::OnBack(const std::string& playerId, std::int64_t nowMs) {
  (void)nowMs;
  if (stage_ != GameState::Final || PlayerIndex(playerId) < 0)
    return log::Info("game: room {}: \"CF\" from {} outside the ranking; dropped", roomId_, Shown(playerId));
  // Evaluate, called next, ends the ranking once every online player is in this list.
  if (!Contains(back_, playerId)) back_.push_back(playerId);
}

void RelayGame::OnFetchPaints(const std::string& playerId, const std::vector<std::string>& ids,
                              std::int64_t nowMs) {
  (void)nowMs;
  // The range test relies on the order of GameState, in which the replay stages must stay
  // together.
  if (replayChain_ < 0 || stage_ < GameState::Rewinding || stage_ > GameState::OwnerRatingConfirm)
    return log::Info("game: room {}: \"GRPS\" from {} outside the replay; dropped", roomId_, Shown(playerId));
  const Chain& chain = chains_[static_cast<std::size_t>(replayChain_)];
  PaintsRecord reply;
  std::size_t left = 0;
  for (const std::string& id : ids) {
    if (PlayerIndex(id) < 0 || std::any_of(reply.RewindingPaints.begin(), reply.RewindingPaints.end(),
                                           [&](const auto& e) { return e.first == id; }))
      continue; // not a player of this game, or asked twice
    PaintCache entry;
    // Stays this way, without paint, for a player who made no drawing in this chain.
    entry.ConfirmState = eConfirmState::NullOnLine;
    for (int k = 1; k <= totalRound_; k += 2) {
      const Step& step = chain.steps[static_cast<std::size_t>(k)];
      if (step.playerId != id) continue;
      entry.Paint = step.paint;
      // While a chain is replayed its steps are complete, so without paint the step's own state
      // tells whether the player was online.
      entry.ConfirmState = step.paint.empty() ? step.state : eConfirmState::ValueOnLine;
    }
    reply.RewindingPaints.emplace_back(id, std::move(entry));
    // Measures the whole record after each addition. A drawing that makes it too long is taken out
    // again, and the loop goes on because a smaller one may still fit.
    if (json::ToText(reply).size() > kMaxRecordBytes) {
      reply.RewindingPaints.pop_back();
      ++left;
    }
  }
  if (reply.RewindingPaints.empty())
    return log::Info("game: room {}: \"GRPS\" from {}: nothing that fits to send", roomId_, Shown(playerId));
  if (left > 0)
    log::Info("game: room {}: \"GRPS\" from {}: {} drawings left for a later request", roomId_, Shown(playerId), left);
  send_(playerId, json::ToText(reply));
}

// The record for stages in which all players see the same thing. Fields are added step by step,
// and each stage returns as soon as it has its own.
std::string RelayGame::SharedRecord(std::int64_t nowMs) const {
  StageRecord r;
  r.Stage = stage_;
  r.StartServerUTC = stageStart_;
  r.CurrentServerUTC = nowMs;
  r.TotalTickTime = static_cast<float>(stageSeconds_);
  // The waiting stage and the countdown need only the stage and its times. This test, too, depends
  // on the order of GameState.
  if (stage_ < GameState::Rewinding || stage_ > GameState::Final || replayChain_ < 0) return json::ToText(r);
  r.TotalLoop = static_cast<std::int32_t>(chains_.size());
  if (stage_ == GameState::Final) {
    for (const PlayerResult& p : results_) r.Scores.emplace_back(p.id, p.cups);
    return json::ToText(r);
  }
  const Chain& chain = chains_[static_cast<std::size_t>(replayChain_)];
  r.NowLoop = replayChain_ + 1;
  r.RewindingChainIndex = replayChain_;
  r.TotalRound = totalRound_;
  // The word the chain began with; a drawing step of the replay overwrites it below with the word
  // that was drawn.
  r.Question = chain.steps[0].text;
  if (stage_ == GameState::Rewinding) {
    const Step& step = chain.steps[static_cast<std::size_t>(replayStep_)];
    r.NowRound = replayStep_;
    r.ThisPlayerID = step.playerId;
    r.ThisPlayerZeltID = step.playerId;
    r.ConfirmState = step.state;
    if (replayStep_ % 2 == 1) {
      r.RewindingType = Rewinding::Paint;
      r.Question = step.text;
      r.Paint = step.paint;
    } else {
      r.RewindingType = Rewinding::Answer;
      r.Answer = step.text;
    }
    return json::ToText(r);
  }
  if (stage_ == GameState::Rating) {
    const Step& last = chain.steps.back();
    r.ThisPlayerID = last.playerId;
    // With 3 rounds the chain ends on a drawing and there is no final answer; with 4 it ends on a
    // guess, which is sent.
    r.EndWithPainting = totalRound_ % 2 == 1;
    if (!r.EndWithPainting) r.FinalAnswer = last.text;
    for (const auto& [drawer, votes] : RankOf(replayChain_)) {
      // Only the three best drawings are sent.
      if (r.ChainRank.size() == 3) break;
      VoteV2Info info;
      info.PlayerId = drawer;
      info.good = info.chainGood = votes.good;
      info.bad = info.chainBad = votes.bad;
      r.ChainRank.push_back(info);
    }
    return json::ToText(r);
  }
  r.StartPlayerID = chain.starter;
  // Lists all drawers in round order, even those with empty drawings and the starter, whom OnPick
  // refuses.
  for (const auto& [drawer, votes] : votes_[static_cast<std::size_t>(replayChain_)]) r.PaintsOwner.push_back(drawer);
  if (stage_ == GameState::OwnerRatingConfirm) r.CurRate = chain.pick;
  return json::ToText(r);
}

// While the game is played each player works on a different chain, so the record is built per
// receiver; the other stages share one.
std::string RelayGame::RecordFor(const std::string& playerId, std::int64_t nowMs) const {
  if (!IsPlaying(stage_)) return SharedRecord(nowMs);
  StageRecord r;
  r.StartServerUTC = stageStart_;
  r.CurrentServerUTC = nowMs;
  const int p = PlayerIndex(playerId);
  if (p < 0) {
    // Players who are not in the running game wait in the waiting stage for the next one.
    r.Stage = GameState::Prepare;
    return json::ToText(r);
  }
  const Chain& chain = chains_[static_cast<std::size_t>(ChainOf(p, round_))];
  r.Stage = stage_;
  r.TotalTickTime = static_cast<float>(stageSeconds_);
  r.TotalRound = totalRound_;
  // Choosing is round 0 but is reported as 1, the same number as the first drawing.
  r.NowRound = std::max(round_, 1);
  r.TotalLoop = static_cast<std::int32_t>(chains_.size());
  if (stage_ == GameState::Choosing) {
    r.Selection = chain.candidates;
  } else {
    // The step this player continues. Choosing is handled above, so round_ is at least 1 here.
    const Step& before = chain.steps[static_cast<std::size_t>(round_ - 1)];
    r.PrevPlayerID = before.playerId;
    if (stage_ == GameState::Painting) {
      r.Question = before.text;
    } else {
      // The drawing is sent without its word, which the player has to guess.
      r.ConfirmState = before.state;
      r.Paints.emplace_back(before.playerId, before.paint);
    }
  }
  return json::ToText(r);
}

// Offline seats are skipped; a client that comes back can ask for its record with "GCS".
void RelayGame::Broadcast(std::int64_t nowMs) {
  for (const GameSeat& s : seats_)
    if (s.online) send_(s.id, RecordFor(s.id, nowMs));
}

} // namespace qb::devserver
