// One catalogue item and one editor-made collection of items. An item's `id` is its number within its collection
// as written in the catalogue file, and becomes its runtime id when the catalogue loads (AvatarStorage).
#pragma once

#include "content/AvatarPicture.h"
#include "content/AvatarTypes.h"
#include "room/AvatarItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

// The item's id, part, sex and price are its AvatarItem, which the profile operations of the network manager take.
struct AvatarData : AvatarItem {
  AvatarBodyLinkPart linkedBodyPart = AvatarBodyLinkPart::None;
  std::string name;
  AvatarPicturePtr icon;
  AvatarPicturePtr sprite;
  // Painted on the linked image; set when `linkedBodyPart` is not None.
  AvatarPicturePtr pairSprite;
  std::string description;
};

struct AvatarDataCollection {
  bool isMale = false;
  std::int32_t id = 0;
  std::vector<AvatarData> avatarData;
};

// The runtime id: item number + collection number x 1,000,000 + 10,000,000 (male) or 20,000,000 (female).
constexpr std::int32_t AvatarRuntimeId(std::int32_t itemNumber, std::int32_t collectionId, bool isMale) {
  return itemNumber + collectionId * 1'000'000 + (isMale ? 10'000'000 : 20'000'000);
}

} // namespace qb
