// One catalogue item and one editor-made collection of items. An item's `id` is its number within its collection
// as written in the catalogue file, and becomes its runtime id when the catalogue loads (AvatarStorage).
#pragma once

#include "content/AvatarPicture.h"
#include "content/AvatarTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

struct AvatarData {
  std::int32_t id = 0;
  AvatarBodyPart bodyPart = AvatarBodyPart::Accessory;
  AvatarBodyLinkPart linkedBodyPart = AvatarBodyLinkPart::None;
  std::string name;
  // Base price; shown and charged times the server's gold factor.
  std::int32_t price = 0;
  AvatarPicturePtr icon;
  AvatarPicturePtr sprite;
  // Painted on the linked image; set when `linkedBodyPart` is not None.
  AvatarPicturePtr pairSprite;
  std::string description;
  AvatarSex sex = AvatarSex::Female;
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
