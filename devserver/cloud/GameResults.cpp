// Adding a game's places and votes to the stored player records.
#include "devserver/cloud/GameResults.h"

#include "engine/core/Log.h"
#include "platform/json/Json.h"

#include <nlohmann/json.hpp>

namespace qb::devserver {
namespace {

// Adds `amount` to the counter `key` of the stored JSON object `text`; a counter that is missing or not a
// non-negative integer starts from 0.
void AddTo(std::string& text, const char* key, std::int64_t amount) {
  json::Json value;
  std::string error;
  if (!json::Parse(text, value, error) || !value.is_object()) value = json::Json::object();
  std::uint64_t count = value.contains(key) && value[key].is_number_unsigned() ? value[key].get<std::uint64_t>() : 0;
  count += static_cast<std::uint64_t>(std::max<std::int64_t>(amount, 0));
  value[key] = count;
  text = json::Dump(value);
}

} // namespace

void AddGameResults(PlayerStore& store, const std::vector<GameResultRow>& rows) {
  static constexpr const char* kPlaces[] = {"Fst", "Snd", "Trd"};
  store.InTransaction([&](PlayerStore::Transaction& t) {
    for (const GameResultRow& row : rows) {
      std::optional<StoredPlayer> player = t.Find(row.zeltId);
      if (!player) {
        log::Warning("cloud: game result for unknown player \"{}\" skipped", log::Escaped(row.zeltId));
        continue;
      }
      if (row.tier >= 1 && row.tier <= 3) AddTo(player->achievementJson, kPlaces[row.tier - 1], 1);
      AddTo(player->feedBackJson, "Positive", row.likes);
      AddTo(player->feedBackJson, "Negative", row.dislikes);
      t.Save(*player);
    }
  });
}

} // namespace qb::devserver
