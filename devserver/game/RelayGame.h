// The game rounds of one room: the relay from the waiting stage through word choice, drawing and guessing, as a
// state machine on the server's clock (milliseconds since 1970 UTC, handed in with every input, so tests drive it
// with a manual clock). The room server feeds it the room's seats, ready flags, settings and game commands, calls
// Tick when NextWake comes, and delivers the records it sends.
//
// A game starts when 4 to 12 players are seated, all online and ready: a start countdown (PrepareTick), then
// word choice (Choosing: each player picks the word that starts their chain among three candidates), then
// TotalRound = min(maxRound, players) rounds that alternate drawing (odd rounds) and guessing (even rounds). In
// round k the player in seat p works on the chain started by seat p - (k - 1), so every chain passes seat by seat
// and every player works once on every chain. After the last round the chains are replayed one after another: for
// each chain one Rewinding record per drawing and guess (each its own stage, stamped), while the players' likes and
// dislikes ("VT2") are summed per drawing and each change goes back to everyone as a vote update; then Rating (the
// chain's end and its best-voted drawings), OwnerRating (the chain's starter picks the best drawing; "OR") and
// OwnerRatingConfirm (the pick). Final shows every player's cups; when every online player has sent "CF", or at
// its time-out, the room is back in Prepare. The finished chains stay readable until the next game starts.
//
// No-pick rule: when the starter does not pick in time (or is offline), the best-voted real drawing of the chain that
// is not the starter's own is taken; with none, the confirmation is skipped. Cups: 2 for each pick, 1 for the
// best-voted drawing of each chain when its net likes are above 0, and -1 for a player whose drawings got more
// dislikes than likes over the game.
//
// "GRPS" size rule: the reply is one record, within the client's receive limit of 65,527 bytes a frame. The
// requested drawings of the chain being replayed go in request order while they fit whole; a drawing that does not
// fit is left out of that reply (the client still lacks it and asks again), and a requested player without a
// drawing in the chain gets an empty entry (NullOnLine: the client draws the fallback picture).
//
// A stage ends when every online player has acted, or a grace period after its time is up (what a client sends
// at its own deadline still counts). What is missing then is filled in: a word the player did not pick is drawn
// for them (ValueCopyOffLine or ValueCopyOnLine), a drawing not handed in is left empty (NullOffLine or
// NullOnLine), a guess not handed in is replaced by the chain's previous text so that the next player has
// something to draw (NullOffLine or NullOnLine; an empty guess counts as none, ValueOnLintIllegal).
//
// Records are stamped so that each client keeps them: every stage has a StartServerUTC later than the one before,
// and every record carries the server's time of sending. Records for stages 2 to 4 are each player's own.
//
// Drawings are kept as the chunks received. Cut rule: one drawing keeps at most kMaxDrawingBytes of chunk text
// (each chunk counted with the 3 bytes of its JSON quotes and comma). The chunk that would pass the cap and every
// later chunk of that drawing are dropped (logged), so a kept drawing is always the first strokes of the one
// drawn and the records that carry it stay well inside the client's receive limit of 65,527 bytes a frame.
#pragma once

#include "devserver/game/WordLists.h"
#include "engine/core/Random.h"
#include "game/GameState.h"
#include "game/eConfirmState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

// Lengths of the stages, in seconds.
struct GameTimes {
  double prepareTick = 5; // the start countdown
  double choosing = 15;
  double painting = 0;    // 0: the room's drawing time (paintTime of its settings)
  double answering = 40;
  double grace = 2;       // a stage stays open this long after its time is up
  double rewind = 5;      // one replay step
  double rate = 8;
  double pick = 15;       // the starter's pick
  double shown = 4;       // the pick shown
  double final = 30;      // the ranking, until everyone is back

  // Reads "name=seconds" pairs joined by ",", names tick, choose, paint, answer, grace, rewind, rate, pick, shown
  // and final (the others keep their values), e.g. "tick=1,choose=3,paint=4,answer=4,grace=0.5". False with
  // `error` set on anything else.
  static bool Parse(std::string_view text, GameTimes& times, std::string& error);
};

struct GameSeat {
  std::string id; // store user id
  bool online = false;
};

class RelayGame {
public:
  static constexpr std::size_t kMinPlayers = 4;
  static constexpr std::size_t kMaxPlayers = 12;
  static constexpr std::size_t kCandidates = 3;
  static constexpr std::size_t kMaxDrawingBytes = 60000;
  static constexpr std::size_t kMaxAnswerUnits = 128; // UTF-16 code units, as the client cuts a guess
  static constexpr std::size_t kMaxRecordBytes = 65527; // the client's receive limit of one frame
  static constexpr std::int32_t kMaxVoteCount = 10;     // one "VT2" counts at most this many taps (40 a second)

  // Delivers one record to one player (the room server drops it for a player without a connection).
  using Sender = std::function<void(const std::string& playerId, const std::string& record)>;

  // One step of a chain: steps[0] is the starting word, steps[k] the drawing or guess of round k.
  struct Step {
    std::string playerId;
    std::string text;               // the word (choice), the word drawn (drawing) or the guess
    std::vector<std::string> paint; // drawing: the chunks kept
    std::size_t paintBytes = 0;     // drawing: bytes counted against kMaxDrawingBytes
    bool cut = false;               // drawing: chunks were dropped by the cut rule
    bool done = false;              // handed in (a drawing: its last chunk arrived)
    eConfirmState state = eConfirmState::None;
  };
  struct Chain {
    std::string starter;
    std::vector<std::string> candidates;
    std::vector<Step> steps;
    std::string pick; // the drawer the starter picked (or the no-pick rule chose); empty: none
  };
  // Likes and dislikes of one player's drawing in one chain.
  struct Votes {
    std::int32_t good = 0;
    std::int32_t bad = 0;
  };
  // What a finished game adds to each player's record.
  struct PlayerResult {
    std::string id;
    std::int32_t cups = 0;
    std::int32_t likes = 0;    // over all their drawings
    std::int32_t dislikes = 0;
    int tier = 0;              // 1 for the most cups; equal cups share a tier
  };
  using ResultSink = std::function<void(const std::string& roomId, const std::vector<PlayerResult>& results)>;

  RelayGame(std::string roomId, GameTimes times, const WordLists& words, std::int32_t seed, Sender send,
            std::int64_t nowMs);

  // The room's players in seat order with their connection state; call on every join, leave and connection
  // change.
  void SetSeats(std::vector<GameSeat> seats, std::int64_t nowMs);
  // The room's settings text (paintTime, dictName, maxRound); a game keeps those it started with. Unreadable
  // text is logged and read as the defaults.
  void SetRoomSettings(std::string_view customProperties);
  // The ready flag a player sent (message C2S_Ready).
  void SetReady(const std::string& playerId, bool ready, std::int64_t nowMs);
  // A game command (the JSON text of message C2S_GameMsg). Malformed or out-of-turn commands are logged and
  // dropped. "GCS" is answered with the player's current record.
  void OnCommand(const std::string& playerId, std::string_view text, std::int64_t nowMs);
  // Ends the stage when its time (with the grace period) is up.
  void Tick(std::int64_t nowMs);
  // When Tick next has something to do; nullopt while nothing is timed.
  std::optional<std::int64_t> NextWake() const;

  // Called once per game when it reaches Final, with every player of the game.
  void SetResultSink(ResultSink sink) { resultSink_ = std::move(sink); }
  // Called when a game starts, with the shared dictionaries it draws from.
  using UseSink = std::function<void(const std::vector<std::string>& sharedNames)>;
  // Where the room's names that are no official list are looked up (none: only official lists are drawn from).
  void SetSharedDictionaries(WordLists::SharedLookup lookup, UseSink used) {
    sharedLookup_ = std::move(lookup);
    useSink_ = std::move(used);
  }

  // The player's current record, stamped `nowMs` as its sending time.
  std::string RecordFor(const std::string& playerId, std::int64_t nowMs) const;

  GameState Stage() const { return stage_; }
  int Round() const { return round_; }
  int TotalRound() const { return totalRound_; }
  // The players of the running (or last) game in seat order, and its chains, chain i started by player i.
  const std::vector<std::string>& Players() const { return players_; }
  const std::vector<Chain>& Chains() const { return chains_; }
  // The votes of chain `chain` by drawer, and the cups of the last game by player (set at Final).
  const std::vector<std::vector<std::pair<std::string, Votes>>>& ChainVotes() const { return votes_; }
  const std::vector<PlayerResult>& Results() const { return results_; }
  int ReplayChain() const { return replayChain_; }

private:
  struct Settings {
    double paintTime = 60;
    std::string dictName = "乱七八糟";
    int maxRound = 16;
  };

  bool StartRuleHolds() const;
  void Evaluate(std::int64_t nowMs); // moves between Prepare and PrepareTick, ends a stage once all have acted
  void Enter(GameState stage, double seconds, std::int64_t nowMs);
  void CloseStage(std::int64_t nowMs);
  void StartGame(std::int64_t nowMs);
  void FillMissing();
  bool AllOnlineDone() const;
  bool IsOnline(const std::string& playerId) const;
  int PlayerIndex(const std::string& playerId) const;
  int ChainOf(int player, int round) const; // the chain player `player` works on in round `round`
  Step* OwedStep(const std::string& playerId);
  void Broadcast(std::int64_t nowMs);

  void OnChoose(const std::string& playerId, std::int32_t index);
  void OnPaint(const std::string& playerId, std::int32_t round, std::string paint, bool isFinal);
  void OnAnswer(const std::string& playerId, std::int32_t round, std::string answer);
  void OnVote(const std::string& playerId, bool good, std::int32_t count, std::int64_t nowMs);
  void OnPick(const std::string& playerId, const std::string& drawer, std::int64_t nowMs);
  void OnBack(const std::string& playerId, std::int64_t nowMs);
  void OnFetchPaints(const std::string& playerId, const std::vector<std::string>& ids, std::int64_t nowMs);

  void StartReplay(std::int64_t nowMs);
  void EnterReplayStep(std::int64_t nowMs); // the step `replayStep_` of chain `replayChain_`, or Rating after it
  void AfterChain(std::int64_t nowMs);      // the next chain's replay, or Final
  void EnterFinal(std::int64_t nowMs);
  Votes* VotesOf(int chain, const std::string& drawer);
  std::vector<std::pair<std::string, Votes>> RankOf(int chain) const; // real drawings, best-voted first
  std::string SharedRecord(std::int64_t nowMs) const;

  std::string roomId_;
  GameTimes times_;
  const WordLists& words_;
  Random random_;
  Sender send_;
  Settings roomSettings_; // the room's, as last set
  Settings settings_;     // the running game's

  std::vector<GameSeat> seats_;
  std::vector<std::string> ready_;

  GameState stage_ = GameState::Prepare;
  std::int64_t stageStart_ = 0; // StartServerUTC of the stage
  double stageSeconds_ = 0;     // TotalTickTime of the stage
  std::optional<std::int64_t> closeAt_;
  int round_ = 0;               // 0 while choosing, then 1 ... totalRound_
  int totalRound_ = 0;
  std::vector<std::string> players_;
  std::vector<Chain> chains_;

  int replayChain_ = -1; // the chain replayed in stages 5 to 8
  int replayStep_ = 0;   // 1 ... totalRound_ during Rewinding
  std::vector<std::vector<std::pair<std::string, Votes>>> votes_; // per chain, by drawer in round order
  std::vector<std::string> back_; // players who sent "CF" in Final
  std::vector<PlayerResult> results_;
  ResultSink resultSink_;
  WordLists::SharedLookup sharedLookup_;
  UseSink useSink_;
};

} // namespace qb::devserver
