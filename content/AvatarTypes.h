// The avatar's enumerations. Their names and values are stored and sent (the player record's equipment map is keyed
// by body part, the avatar text form carries the sex), so they never change.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

enum class AvatarSex : std::uint8_t { Female = 0, Male = 1 };

enum class AvatarBodyPart : std::int32_t {
  Accessory = 0,
  Hair = 1,
  Head = 2,
  Mouth = 3,
  Eye = 4,
  Body = 5,
  Pants = 6,
  Socks = 7,
  Shoes = 8,
  Cloth = 9,
};

// The second image an item also paints, with its pair picture.
enum class AvatarBodyLinkPart : std::int32_t { None = 0, HairBackground = 1, LowerBody = 2 };

inline constexpr int kAvatarBodyPartCount = 10;

// The members' own names ("Hair", "LowerBody"), as the catalogue file spells them; nullopt for any other text.
std::optional<AvatarBodyPart> ParseAvatarBodyPart(std::string_view name);
std::optional<AvatarBodyLinkPart> ParseAvatarBodyLinkPart(std::string_view name);
std::string_view AvatarBodyPartName(AvatarBodyPart part);

} // namespace qb
