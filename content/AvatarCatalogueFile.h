// The catalogue data file: collections of items with their Chinese names, prices, descriptions and pictures (a
// shape of the art generator and a colour). Checked as it is read: an item whose picture is missing, whose id
// repeats another or lies outside the runtime-id scheme (collections 0 to 9, items 0 to 999,999) is reported with
// the item and left out; the rest loads.
#pragma once

#include "content/AvatarData.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct AvatarCatalogueRead {
  std::vector<AvatarDataCollection> collections;
  // One line per item (or collection) left out, naming it and the fault.
  std::vector<std::string> problems;
  bool readable = false; // false when the text is not a catalogue at all
};

// Reads catalogue text; every problem is also logged as a warning.
AvatarCatalogueRead ReadAvatarCatalogue(std::string_view text);
// Reads the file at `path`; an unreadable file gives no collections and one problem.
AvatarCatalogueRead LoadAvatarCatalogueFile(const std::string& path);
// The catalogue that ships with the game: avatar_catalogue.json in the asset folder (AssetFolder).
std::string AvatarCatalogueAssetPath();

} // namespace qb
