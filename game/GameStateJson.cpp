// Reading, checking and writing the game-state record of message 95.
#include "game/GameStateJson.h"

#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "shell/Constants.h"

namespace qb {
namespace {

constexpr json::ParseLimits kLimits{GameStateJson::MaxTextBytes, 16};
constexpr std::size_t kLoggedTextBytes = 256;

bool InRange(GameState v) { return v >= GameState::Prepare && v <= GameState::Final; }
bool InRange(Rewinding v) { return v >= Rewinding::None && v <= Rewinding::Answer; }
bool InRange(eConfirmState v) { return v >= eConfirmState::None && v <= eConfirmState::ValueCopyOnLine; }

// The views index their tables by these values, so a value outside the enumeration is refused with the record.
bool CheckEnumerations(const GameStateJson& record, std::string& error) {
  if (!InRange(record.Stage)) error = "Stage: not a stage";
  else if (!InRange(record.RewindingType)) error = "RewindingType: not a replay step kind";
  else if (!InRange(record.ConfirmState)) error = "ConfirmState: not a confirm state";
  else if (record.RewindingPaints) {
    for (const auto& [player, paint] : *record.RewindingPaints)
      if (!InRange(paint.ConfirmState)) {
        error = "RewindingPaints[\"" + player + "\"].ConfirmState: not a confirm state";
        break;
      }
  }
  return error.empty();
}

} // namespace

std::optional<GameStateJson> GameStateJson::Parse(std::string_view text) {
  std::optional<GameStateJson> record(std::in_place);
  std::string error;
  if (!json::FromText(text, *record, error, kLimits) || !CheckEnumerations(*record, error)) {
    // The start of the text helps to find the sender's fault; the whole of it may be a megabyte of drawing.
    std::string shown = json::Dump(json::Json(std::string(text.substr(0, kLoggedTextBytes))));
    log::Error("game-state record dropped: {} ({} bytes, starting {}{})", error, text.size(), shown,
               text.size() > kLoggedTextBytes ? " ..." : "");
    return std::nullopt;
  }
  return record;
}

std::int64_t GameStateJson::StartUTC() const { return Constants::UtcTicksFromMilliseconds(StartServerUTC); }

std::int64_t GameStateJson::CurrentServerTime() const {
  return Constants::UtcTicksFromMilliseconds(CurrentServerUTC != 0 ? CurrentServerUTC : StartServerUTC);
}

std::string GameStateJson::ToString() const { return json::ToText(*this); }

} // namespace qb
