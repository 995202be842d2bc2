/*
 * Turns the avatar catalogue's JSON into a map from runtime id to price, body part and sex. Read
 * checks the outer shape and throws if it is wrong, but skips single bad collections or items, so
 * one bad entry does not lose the rest. Shipped parses the built-in text once, on first use, and
 * later calls share that object.
 */
#include "devserver/cloud/ShopCatalogue.h"

#include "platform/json/JsonRecord.h"

#include <array>
#include <stdexcept>
#include <string>

namespace qb::devserver {

namespace {

// The body parts by their catalogue names, numbered as the game numbers them.
constexpr std::array<std::string_view, 10> kParts = {"Accessory", "Hair", "Head", "Mouth", "Eye",
                                                     "Body",      "Pants", "Socks", "Shoes", "Cloth"};

} // namespace

const ShopCatalogue& ShopCatalogue::Shipped() {
  static const ShopCatalogue catalogue = Read(ShippedJson());
  return catalogue;
}

ShopCatalogue ShopCatalogue::Read(std::string_view text) {
  json::Json root;
  std::string error;
  if (!json::Parse(text, root, error) || !root.is_object() || !root.contains("collections") ||
      !root["collections"].is_array())
    throw std::invalid_argument("not an avatar catalogue: " + error);
  ShopCatalogue catalogue;
  for (const auto& collection : root["collections"]) {
    // The null default makes a missing key fail the type test instead of throwing.
    if (!collection.is_object() || !collection.value("id", json::Json()).is_number_integer() ||
        !collection.value("isMale", json::Json()).is_boolean() || !collection.value("items", json::Json()).is_array())
      continue;
    const std::int64_t number = collection["id"].get<std::int64_t>();
    if (number < 0 || number > 9) continue;
    const bool male = collection["isMale"].get<bool>();
    for (const auto& item : collection["items"]) {
      if (!item.is_object() || !item.value("id", json::Json()).is_number_integer() ||
          !item.value("price", json::Json()).is_number_integer() || !item.value("bodyPart", json::Json()).is_string())
        continue;
      const std::int64_t id = item["id"].get<std::int64_t>();
      const std::int64_t price = item["price"].get<std::int64_t>();
      if (id < 0 || id > 999'999 || price < 0 || price > 1'000'000) continue;
      const std::string part = item["bodyPart"].get<std::string>();
      // The position in kParts becomes the stored body part number, so the order of that array
      // matters: "Hair" gives 1.
      std::size_t p = 0;
      while (p < kParts.size() && kParts[p] != part) ++p;
      if (p == kParts.size()) continue;
      // The range checks above keep the parts of the sum from overlapping: item 1234 of male
      // collection 3 becomes 13,001,234, and the female one 23,001,234. The largest result,
      // 29,999,999, fits in 32 bits.
      const auto runtimeId = static_cast<std::int32_t>(id + number * 1'000'000 + (male ? 10'000'000 : 20'000'000));
      // If two entries yield the same runtime id, the later one replaces the earlier.
      catalogue.items_[runtimeId] = {static_cast<std::int32_t>(price), static_cast<std::int32_t>(p),
                                     static_cast<std::uint8_t>(male ? 1 : 0)};
    }
  }
  return catalogue;
}

std::optional<ShopItem> ShopCatalogue::Find(std::int32_t runtimeId) const {
  const auto it = items_.find(runtimeId);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

} // namespace qb::devserver
