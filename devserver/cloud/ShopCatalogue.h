// The shop's prices and item parts on the local backend: read from the avatar catalogue the game ships
// (assets/avatar_catalogue.json, compiled in), keyed by runtime id, so the backend charges what the game shows and
// refuses to sell or dress an item the catalogue does not hold.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace qb::devserver {

struct ShopItem {
  std::int32_t price = 0; // base price, charged times GoldReward
  std::int32_t bodyPart = 0;
  std::uint8_t sex = 0; // 1 male, 0 female
};

class ShopCatalogue {
public:
  // The shipped catalogue; items the game would leave out (no price, unknown part, ids out of range) are left out.
  static const ShopCatalogue& Shipped();
  // Reads a catalogue text; throws std::invalid_argument when it is not a catalogue.
  static ShopCatalogue Read(std::string_view json);

  std::optional<ShopItem> Find(std::int32_t runtimeId) const;
  std::size_t Size() const { return items_.size(); }

private:
  static std::string_view ShippedJson();
  std::map<std::int32_t, ShopItem> items_;
};

} // namespace qb::devserver
