/*
 * Turns catalogue JSON into collections of checked items whose pictures are drawn later.
 * LoadAvatarCatalogueFile bounds the file's size and hands its text to ReadAvatarCatalogue, which
 * walks collections and items and passes each item to ReadItem, and through it to ReadPicture. A
 * fault travels back up as a null or empty result with its reason in `why`, and the walk turns
 * that into one line of `problems` and goes on with the next entry. Items leave here with their
 * number within the collection as `id`; the runtime id is computed just to find duplicates.
 */
#include "content/AvatarCatalogueFile.h"

#include "content/AvatarArt.h"
#include "content/AvatarLayers.h"
#include "engine/core/Log.h"
#include "shell/AssetFolder.h"
#include "platform/json/Json.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qb {

namespace {

// 4 MiB, or 4,194,304 bytes; a file of exactly that size still loads.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
// Together with kMaxItemNumber this keeps runtime ids apart: the highest male id is 999,999 +
// 9,000,000 + 10,000,000 = 19,999,999, one below the first female id. Raising either bound would
// let two different items share an id.
constexpr std::int64_t kMaxCollectionId = 9;
constexpr std::int64_t kMaxItemNumber = 999'999;
constexpr std::int64_t kMaxPrice = 100'000'000;

using json::Json;

// A missing key and a value of another type both give an empty string, so callers test for
// emptiness alone.
std::string Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number written with a fraction, such as 5.0, is not an integer here and gives nullopt. An
// unsigned value too large for int64 turns negative in the conversion, so the callers' `< 0` tests
// refuse it.
std::optional<std::int64_t> Integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

// Takes exactly '#' and six hex digits in either case; short forms and alpha digits give nullopt.
std::optional<Color> ParseColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (const char c : text.substr(1)) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
  }
  // Six digits fill 24 bits, so the shift fits in 32 and the low byte becomes full alpha:
  // "#FF8000" gives 0xFF8000FF.
  return Color::FromHex(rgb << 8 | 0xFF);
}

// A picture entry {"shape": ..., "color": "#RRGGBB"} drawn on `layer`; nullptr (and `why`) when the generator has no
// such picture.
AvatarPicturePtr ReadPicture(const Json& item, const char* key, AvatarLayer layer, std::string& why) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_object()) {
    why = fmt::format("missing picture \"{}\"", key);
    return nullptr;
  }
  const std::string shape = Text(*it, "shape");
  const auto color = ParseColor(Text(*it, "color"));
  // Checked now because drawing happens later, when an unknown shape would just give an empty
  // image and the item could no longer be left out.
  if (!avatar_art::HasShape(layer, shape)) {
    why = fmt::format("missing picture \"{}\": no shape \"{}\" for the {} layer", key, shape,
                      avatar_art::LayerName(layer));
    return nullptr;
  }
  if (!color) {
    why = fmt::format("picture \"{}\" has no colour #RRGGBB", key);
    return nullptr;
  }
  // Nothing is drawn while the catalogue loads. The function holds its own copies of layer, shape
  // and colour, since the JSON they came from is gone by the time the picture is first needed.
  return std::make_shared<AvatarPicture>([layer, shape, c = *color] { return avatar_art::Draw(layer, shape, c); });
}

// Stops at the first fault, so `why` names one reason even when an item has several. `icon` stays
// null here.
std::optional<AvatarData> ReadItem(const Json& item, std::string& why) {
  if (!item.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  AvatarData data;
  const auto id = Integer(item, "id");
  if (!id || *id < 0 || *id > kMaxItemNumber) {
    why = fmt::format("id out of range (0 to {})", kMaxItemNumber);
    return std::nullopt;
  }
  // The range test above makes the narrowing to 32 bits lossless, as the one on the price does
  // further down.
  data.id = static_cast<std::int32_t>(*id);
  const auto part = ParseAvatarBodyPart(Text(item, "bodyPart"));
  if (!part) {
    why = "unknown body part";
    return std::nullopt;
  }
  data.bodyPart = *part;
  const std::string link = Text(item, "linkedBodyPart");
  // The link is optional: an absent or empty value means None, while a text that is present but
  // unknown rejects the item.
  const auto linked = link.empty() ? std::optional(AvatarBodyLinkPart::None) : ParseAvatarBodyLinkPart(link);
  if (!linked) {
    why = "unknown linked body part";
    return std::nullopt;
  }
  data.linkedBodyPart = *linked;
  data.name = Text(item, "name");
  data.description = Text(item, "description");
  const auto price = Integer(item, "price");
  if (data.name.empty() || !price || *price < 0 || *price > kMaxPrice) {
    why = "needs a name and a price of 0 or more";
    return std::nullopt;
  }
  data.price = static_cast<std::int32_t>(*price);
  data.sprite = ReadPicture(item, "sprite", AvatarLayerOf(data.bodyPart), why);
  if (!data.sprite) return std::nullopt;
  // A linked item must bring its second picture, which keeps the rule that `pairSprite` is set
  // whenever the link is not None. On an unlinked item a "pairSprite" entry is ignored.
  if (data.linkedBodyPart != AvatarBodyLinkPart::None) {
    const AvatarLayer pairLayer = data.linkedBodyPart == AvatarBodyLinkPart::HairBackground
                                      ? AvatarLayer::HairBackground
                                      : AvatarLayer::LowerBody;
    data.pairSprite = ReadPicture(item, "pairSprite", pairLayer, why);
    if (!data.pairSprite) return std::nullopt;
  }
  return data;
}

// Names an item for a problem line even when it is malformed: a value that is not an object gives
// `item ? ""`.
std::string Describe(const Json& item) {
  std::string name = item.is_object() ? Text(item, "name") : std::string();
  const auto id = item.is_object() ? Integer(item, "id") : std::nullopt;
  return fmt::format("item {} \"{}\"", id ? std::to_string(*id) : std::string("?"), name);
}

} // namespace

AvatarCatalogueRead ReadAvatarCatalogue(std::string_view text) {
  AvatarCatalogueRead result;
  // Logs before storing, because the move leaves `line` without its text.
  auto problem = [&](std::string line) {
    log::Warning("avatar catalogue: {}", line);
    result.problems.push_back(std::move(line));
  };
  Json root;
  std::string error;
  if (!json::Parse(text, root, error)) {
    problem("not JSON: " + error);
    return result;
  }
  const auto collections = root.is_object() ? root.find("collections") : root.end();
  if (!root.is_object() || collections == root.end() || !collections->is_array()) {
    problem("no \"collections\" list");
    return result;
  }
  // From here on the text counts as a catalogue, even if every collection in it is then left out.
  result.readable = true;
  // Shared by all collections, so two entries with the same collection id and sex are also checked
  // against each other. Item 12 of male collection 3 is entered as 13,000,012.
  std::set<std::int32_t> seen;
  for (const Json& c : *collections) {
    // The iterators fall back to c.end() when `c` is not an object, so the single test below
    // covers a wrong type, a missing key and a bad value alike.
    const auto id = c.is_object() ? Integer(c, "id") : std::nullopt;
    const auto male = c.is_object() ? c.find("isMale") : c.end();
    const auto items = c.is_object() ? c.find("items") : c.end();
    if (!id || *id < 0 || *id > kMaxCollectionId || male == c.end() || !male->is_boolean() || items == c.end() ||
        !items->is_array()) {
      problem(fmt::format("collection {} left out: needs an id from 0 to {}, isMale and items",
                          id ? std::to_string(*id) : std::string("?"), kMaxCollectionId));
      continue;
    }
    AvatarDataCollection collection;
    collection.id = static_cast<std::int32_t>(*id);
    collection.isMale = male->get<bool>();
    const char* sex = collection.isMale ? "male" : "female";
    for (const Json& item : *items) {
      std::string why;
      auto data = ReadItem(item, why);
      if (!data) {
        problem(fmt::format("{} collection {} {} left out: {}", sex, collection.id, Describe(item), why));
        continue;
      }
      const std::int32_t runtimeId = AvatarRuntimeId(data->id, collection.id, collection.isMale);
      // The first item with an id wins. An item that failed in ReadItem never gets this far, so it
      // does not block a later valid one with the same number.
      if (!seen.insert(runtimeId).second) {
        problem(fmt::format("{} collection {} {} left out: duplicate id {}", sex, collection.id, Describe(item),
                            runtimeId));
        continue;
      }
      collection.avatarData.push_back(std::move(*data));
    }
    // A collection is kept even when none of its items passed.
    result.collections.push_back(std::move(collection));
  }
  return result;
}

AvatarCatalogueRead LoadAvatarCatalogueFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing file through `ec` instead of throwing. `ec` has to
  // be tested first, as the size means nothing after a failure.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    AvatarCatalogueRead result;
    result.problems.push_back(ec ? fmt::format("{} cannot be read: {}", path, ec.message())
                                 : fmt::format("{} is {} bytes, over the bound of {}", path, size, kMaxFileBytes));
    log::Error("avatar catalogue: {}", result.problems.back());
    return result;
  }
  // Binary mode passes the bytes on unchanged. If the file can't be opened after all, the text is
  // empty and goes to the parser like any other.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadAvatarCatalogue(text);
}

std::string AvatarCatalogueAssetPath() { return (AssetFolder() / "avatar_catalogue.json").string(); }

} // namespace qb
