/*
 * Converts an avatar look between its fields, a fixed-size byte record and the Base64 text of that
 * record. The record holds the sex in its first integer and then the items in the order of kItems;
 * Parse and ToBytes both walk that table, so changing its order changes the meaning of existing
 * texts. ToBase64Str and FaceSeed build on ToBytes.
 */
#include "room/wire/AvatarRepresent.h"

#include "engine/core/Log.h"
#include "platform/base64/Base64.h"
#include "room/wire/FrameBytes.h"

#include <cctype>
#include <vector>

namespace qb {

namespace {

bool IsBlank(std::string_view text) {
  // The cast matters: isspace is undefined for negative values, which bytes of non-ASCII text can
  // be where char is signed. Empty text counts as blank.
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

std::int32_t PartOrZero(const std::map<std::int32_t, std::int32_t>& parts, AvatarBodyPart part) {
  const auto it = parts.find(static_cast<std::int32_t>(part));
  return it == parts.end() ? 0 : it->second;
}

} // namespace

// A part missing from the map gets id 0, the same as a part given as 0.
AvatarRepresent::AvatarRepresent(AvatarSex sex_, const std::map<std::int32_t, std::int32_t>& parts)
    : sex(sex_), accessoryID(PartOrZero(parts, AvatarBodyPart::Accessory)),
      hairID(PartOrZero(parts, AvatarBodyPart::Hair)), headID(PartOrZero(parts, AvatarBodyPart::Head)),
      mouthID(PartOrZero(parts, AvatarBodyPart::Mouth)), eyeID(PartOrZero(parts, AvatarBodyPart::Eye)),
      pantsID(PartOrZero(parts, AvatarBodyPart::Pants)), socksID(PartOrZero(parts, AvatarBodyPart::Socks)),
      shoesID(PartOrZero(parts, AvatarBodyPart::Shoes)), clothID(PartOrZero(parts, AvatarBodyPart::Body)) {}

// Unreadable text gives the default look, just as blank text does; callers that must tell them
// apart use Parse.
AvatarRepresent::AvatarRepresent(std::string_view text) : AvatarRepresent(Parse(text).value_or(AvatarRepresent{})) {}

std::optional<AvatarRepresent> AvatarRepresent::Parse(std::string_view text) {
  if (IsBlank(text)) return AvatarRepresent{};
  // Decoded into a buffer kept for the thread, so parsing the texts of a room's players does not allocate.
  thread_local std::vector<std::uint8_t> bytes;
  std::string error;
  if (!base64::Decode(text, bytes, error)) {
    log::Error("avatar text unreadable: not Base64 ({})", error);
    return std::nullopt;
  }
  // Only too few bytes are refused; those after the first kByteSize are ignored.
  if (bytes.size() < kByteSize) {
    log::Error("avatar text unreadable: {} bytes, {} needed", bytes.size(), kByteSize);
    return std::nullopt;
  }
  // Only the lowest byte of the first integer is read. The other three are ignored, and ToBytes
  // writes them as zero.
  const std::uint8_t sexByte = bytes[0];
  if (sexByte != static_cast<std::uint8_t>(AvatarSex::Female) && sexByte != static_cast<std::uint8_t>(AvatarSex::Male)) {
    log::Error("avatar text unreadable: sex {} is neither female (0) nor male (1)", sexByte);
    return std::nullopt;
  }
  AvatarRepresent look;
  look.sex = static_cast<AvatarSex>(sexByte);
  // The + 1 skips the sex: item 0 starts at byte 4, item 1 at byte 8.
  for (std::size_t i = 0; i < kItemCount; ++i) look.*kItems[i] = ReadInt32Le(bytes.data() + (i + 1) * sizeOfInt);
  return look;
}

std::array<std::uint8_t, AvatarRepresent::kByteSize> AvatarRepresent::ToBytes() const {
  std::array<std::uint8_t, kByteSize> bytes{};
  WriteUInt32Le(bytes.data(), static_cast<std::uint8_t>(sex));
  for (std::size_t i = 0; i < kItemCount; ++i)
    WriteUInt32Le(bytes.data() + (i + 1) * sizeOfInt, static_cast<std::uint32_t>(this->*kItems[i]));
  return bytes;
}

std::string AvatarRepresent::ToBase64Str() const {
  const auto bytes = ToBytes();
  return base64::Encode(std::span<const std::uint8_t>(bytes));
}

// The 32-bit FNV-1a hash of the record: xor with each byte, then multiply, wrapping around as
// unsigned arithmetic does. Equal looks give equal seeds, and the signed result can be negative.
std::int32_t AvatarRepresent::FaceSeed() const {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : ToBytes()) {
    hash ^= b;
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash);
}

} // namespace qb
