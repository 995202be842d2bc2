// A player's look: the sex and the runtime id of the item worn in each slot (0 = none). It travels between players
// as text: ten little-endian int32 values (the sex, then the nine ids) in 40 bytes, Base64 with padding, always 56
// characters. Other players' texts are outside input: anything unreadable becomes the empty female look.
#pragma once

#include "content/AvatarTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qb {

struct AvatarRepresent {
  static constexpr int sizeOfInt = 4;
  static constexpr std::size_t kByteSize = 10 * sizeOfInt;
  static constexpr std::size_t kTextSize = 56;

  AvatarSex sex = AvatarSex::Female;
  std::int32_t accessoryID = 0;
  std::int32_t hairID = 0;
  std::int32_t headID = 0;
  std::int32_t mouthID = 0;
  std::int32_t eyeID = 0;
  std::int32_t pantsID = 0;
  std::int32_t socksID = 0;
  std::int32_t shoesID = 0;
  // The body garment: the item worn in the Body slot, or (in a random avatar) a Cloth item.
  std::int32_t clothID = 0;

  AvatarRepresent() = default;
  // From an equipment map (body part -> runtime id). The Body slot's item becomes `clothID`; key 9 (Cloth) is not
  // read; a missing key gives 0.
  AvatarRepresent(AvatarSex sex, const std::map<std::int32_t, std::int32_t>& parts);
  // From the text form. Blank text gives the empty female look silently; text that is not Base64 or holds fewer
  // than 40 bytes gives it with a logged error; bytes after the 40th are ignored; the sex is the first value's low
  // byte.
  explicit AvatarRepresent(std::string_view text);

  std::string ToBase64Str() const;
  // The 40 bytes of the text form.
  std::array<std::uint8_t, kByteSize> ToBytes() const;
  // A hash of the 40 bytes (FNV-1a, 32 bits) that seeds the player's random face: the same look gives the same
  // face on every machine.
  std::int32_t FaceSeed() const;

  friend bool operator==(const AvatarRepresent&, const AvatarRepresent&) = default;
};

} // namespace qb
