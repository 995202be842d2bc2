// The game-state record of a room as the game server pushes it in message 95, and its reading from that text.
#pragma once

#include "game/GameState.h"
#include "game/PaintCache.h"
#include "game/Rewinding.h"
#include "game/VoteV2Info.h"
#include "game/eConfirmState.h"
#include "platform/json/JsonFields.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// A default-constructed record is the "no record yet" state that GetCurrentState gives for a room without one:
// every field zero, false or null, so Version 0 and Stage Prepare, and both server times 0 ms, that is
// 1970-01-01 00:00:00 UTC (StartUTC() == Constants::TickFrom1970).
struct GameStateJson {
  std::int32_t Version = 0;              // protocol version of the writing server; 0 means not set
  GameState Stage = GameState::Prepare;
  Rewinding RewindingType = Rewinding::None;
  std::int64_t StartServerUTC = 0;       // ms since 1970 UTC at which the stage (or replay step) began
  std::int64_t CurrentServerUTC = 0;     // ms since 1970 UTC at which the record was sent; 0 when absent
  float TotalTickTime = 0;               // length of the stage in seconds
  std::vector<std::string> Selection;    // Choosing: the candidate words
  std::string Question;
  std::string CurRate;                   // OwnerRatingConfirm: the player whose drawing the starter picked
  std::int32_t TotalRound = 0;
  std::int32_t NowRound = 0;
  std::int32_t TotalLoop = 0;
  std::int32_t NowLoop = 0;
  eConfirmState ConfirmState = eConfirmState::None;
  std::int32_t ConfirmSeed = 0;          // carried, not read
  std::optional<std::vector<std::string>> Paint; // replay step of kind Paint: the drawing's chunks
  json::OrderedMap<std::vector<std::string>> Paints; // drawings by player id, in the server's order
  std::vector<std::string> PaintsOwner;
  std::string PrevPlayerID;
  std::optional<std::string> ThisPlayerID;
  std::string ThisPlayerZeltID;
  std::string NextPlayerID;              // carried, not read
  std::string Text;                      // carried, not read
  std::string Answer;
  bool EndWithPainting = false;
  std::string FinalAnswer;
  std::vector<std::string> FinalPaint;   // carried, not read
  std::string StartPlayerID;
  json::OrderedMap<std::int32_t> Scores; // Final: cups by player id
  std::optional<json::OrderedMap<PaintCache>> RewindingPaints; // non-empty: a reply to "GRPS", not a state
  VoteV2Info VoteV2Sync;                 // PlayerId set: a vote update, not a state
  std::int32_t CurrentGood = 0;          // carried, not read
  std::int32_t CurrentBad = 0;           // carried, not read
  std::int32_t RewindingChainIndex = 0;
  std::vector<VoteV2Info> ChainRank;
  bool LowCreditFlag = false;            // a notice that the credit is too low, not a state

  // Bounds on what a record may carry; a record over them is refused. A room holds at most 12 players.
  static constexpr std::size_t MaxTextBytes = 1u << 20;
  static constexpr std::size_t MaxPlayers = 64;
  static constexpr std::size_t MaxChunks = 4096;

  // Reads the JSON text of message 95. A text that is not a valid record (syntax, wrong types, stage or
  // enumeration values outside their range, bounds, invalid UTF-8) is logged with what failed and gives nothing.
  static std::optional<GameStateJson> Parse(std::string_view text);

  // StartServerUTC and CurrentServerTime as UTC date-time ticks (Constants::UtcTicksFromMilliseconds);
  // CurrentServerTime falls back to StartServerUTC when CurrentServerUTC is 0.
  std::int64_t StartUTC() const;
  std::int64_t CurrentServerTime() const;
  // The record's JSON text.
  std::string ToString() const;

  static constexpr auto Fields() {
    using T = GameStateJson;
    return json::FieldList(
        json::F("Version", &T::Version), json::F("Stage", &T::Stage), json::F("RewindingType", &T::RewindingType),
        json::F("StartServerUTC", &T::StartServerUTC), json::F("CurrentServerUTC", &T::CurrentServerUTC),
        json::F("TotalTickTime", &T::TotalTickTime), json::F("Selection", &T::Selection, MaxPlayers),
        json::F("Question", &T::Question), json::F("CurRate", &T::CurRate), json::F("TotalRound", &T::TotalRound),
        json::F("NowRound", &T::NowRound), json::F("TotalLoop", &T::TotalLoop), json::F("NowLoop", &T::NowLoop),
        json::F("ConfirmState", &T::ConfirmState), json::F("ConfirmSeed", &T::ConfirmSeed),
        json::F("Paint", &T::Paint, MaxChunks), json::F("Paints", &T::Paints, MaxPlayers),
        json::F("PaintsOwner", &T::PaintsOwner, MaxPlayers), json::F("PrevPlayerID", &T::PrevPlayerID),
        json::F("ThisPlayerID", &T::ThisPlayerID), json::F("ThisPlayerZeltID", &T::ThisPlayerZeltID),
        json::F("NextPlayerID", &T::NextPlayerID), json::F("Text", &T::Text), json::F("Answer", &T::Answer),
        json::F("EndWithPainting", &T::EndWithPainting), json::F("FinalAnswer", &T::FinalAnswer),
        json::F("FinalPaint", &T::FinalPaint, MaxChunks), json::F("StartPlayerID", &T::StartPlayerID),
        json::F("Scores", &T::Scores, MaxPlayers), json::F("RewindingPaints", &T::RewindingPaints, MaxPlayers),
        json::F("VoteV2Sync", &T::VoteV2Sync), json::F("CurrentGood", &T::CurrentGood),
        json::F("CurrentBad", &T::CurrentBad), json::F("RewindingChainIndex", &T::RewindingChainIndex),
        json::F("ChainRank", &T::ChainRank, MaxPlayers), json::F("LowCreditFlag", &T::LowCreditFlag));
  }
};

} // namespace qb
