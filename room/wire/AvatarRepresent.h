// A player's look and its text form, as it travels in room profiles ("b") and presence cards ("r") and as the local
// room server checks it: the sex and the runtime id of the item worn in each slot (0 = none), ten little-endian int32
// values (the sex, then the nine ids) in 40 bytes, Base64 with padding, always 56 characters. The client and the
// local room server share this one codec. Other players' texts are outside input: anything unreadable is logged and
// dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The avatar's enumerations. Their values are stored and sent (the player record's equipment map is keyed by body
// part, the text form carries the sex), so they never change.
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

inline constexpr int kAvatarBodyPartCount = 10;

struct AvatarRepresent {
  static constexpr int sizeOfInt = 4;
  static constexpr std::size_t kItemCount = 9;
  static constexpr std::size_t kByteSize = (1 + kItemCount) * sizeOfInt;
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

  // The item fields in the order of the text form (the values after the sex).
  static constexpr std::array<std::int32_t AvatarRepresent::*, kItemCount> kItems{
      &AvatarRepresent::accessoryID, &AvatarRepresent::hairID,  &AvatarRepresent::headID,
      &AvatarRepresent::mouthID,     &AvatarRepresent::eyeID,   &AvatarRepresent::pantsID,
      &AvatarRepresent::socksID,     &AvatarRepresent::shoesID, &AvatarRepresent::clothID};

  AvatarRepresent() = default;
  // From an equipment map (body part -> runtime id). The Body slot's item becomes `clothID`; key 9 (Cloth) is not
  // read; a missing key gives 0.
  AvatarRepresent(AvatarSex sex, const std::map<std::int32_t, std::int32_t>& parts);
  // From the text form: Parse, with the empty female look for text it refuses.
  explicit AvatarRepresent(std::string_view text);

  // Blank text is the empty female look, silently. Text that is not Base64, holds fewer than 40 bytes, or whose sex
  // (the first value's low byte) is neither female nor male is refused with a logged error. Bytes after the 40th are
  // ignored.
  static std::optional<AvatarRepresent> Parse(std::string_view text);

  std::string ToBase64Str() const;
  // The 40 bytes of the text form.
  std::array<std::uint8_t, kByteSize> ToBytes() const;
  // A hash of the 40 bytes (FNV-1a, 32 bits) that seeds the player's random face: the same look gives the same
  // face on every machine.
  std::int32_t FaceSeed() const;

  friend bool operator==(const AvatarRepresent&, const AvatarRepresent&) = default;
};

} // namespace qb
