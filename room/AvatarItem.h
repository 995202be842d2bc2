// What the network manager's profile operations read of a catalogue item: its runtime id, the slot it is worn in,
// its sex and its base price. The catalogue's items (content/AvatarData) are these with their pictures and texts.
#pragma once

#include "room/wire/AvatarRepresent.h"

#include <cstdint>

namespace qb {

struct AvatarItem {
  std::int32_t id = 0;
  AvatarBodyPart bodyPart = AvatarBodyPart::Accessory;
  AvatarSex sex = AvatarSex::Female;
  // Base price; shown and charged times the server's gold factor.
  std::int32_t price = 0;
};

} // namespace qb
