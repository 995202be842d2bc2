// The avatar's enumerations as the catalogue uses them: the link of an item's second image, and the members' names as
// the catalogue file spells them. The sex and the body parts are the text form's (room/wire/AvatarRepresent.h).
#pragma once

#include "room/wire/AvatarRepresent.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

// The second image an item also paints, with its pair picture.
enum class AvatarBodyLinkPart : std::int32_t { None = 0, HairBackground = 1, LowerBody = 2 };

// The members' own names ("Hair", "LowerBody"), as the catalogue file spells them; nullopt for any other text.
std::optional<AvatarBodyPart> ParseAvatarBodyPart(std::string_view name);
std::optional<AvatarBodyLinkPart> ParseAvatarBodyLinkPart(std::string_view name);
std::string_view AvatarBodyPartName(AvatarBodyPart part);

} // namespace qb
