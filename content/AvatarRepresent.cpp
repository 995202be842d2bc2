/*
 * Converts a look between its fields, its 40 bytes and its Base64 text, and hashes the bytes into
 * a face seed. ToValues fixes the order of the ten values for writing, and the text constructor
 * reads them back by the same positions, so the two must change together. Text and seed both come
 * from ToBytes, so reordering the values would alter existing texts' meaning and players' faces.
 */
#include "content/AvatarRepresent.h"

#include "engine/core/Log.h"
#include "platform/base64/Base64.h"

#include <cctype>
#include <vector>

namespace qb {

namespace {

using Values = std::array<std::int32_t, 10>;

Values ToValues(const AvatarRepresent& r) {
  return {static_cast<std::int32_t>(r.sex),
          r.accessoryID,
          r.hairID,
          r.headID,
          r.mouthID,
          r.eyeID,
          r.pantsID,
          r.socksID,
          r.shoesID,
          r.clothID};
}

// Assembled by shifts, so the host's byte order does not matter: 4C 5D C6 00 gives 13,000,012. The
// bytes are widened to unsigned first, because shifting a high byte into an int's sign bit is
// avoided that way.
std::int32_t ReadLittleEndian(const std::uint8_t* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

// Empty text counts as blank. The cast is needed because isspace is undefined for negative char
// values.
bool IsBlank(std::string_view text) {
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

std::int32_t PartOrZero(const std::map<std::int32_t, std::int32_t>& parts, AvatarBodyPart part) {
  const auto it = parts.find(static_cast<std::int32_t>(part));
  return it == parts.end() ? 0 : it->second;
}

} // namespace

AvatarRepresent::AvatarRepresent(AvatarSex sex_, const std::map<std::int32_t, std::int32_t>& parts)
    : sex(sex_), accessoryID(PartOrZero(parts, AvatarBodyPart::Accessory)),
      hairID(PartOrZero(parts, AvatarBodyPart::Hair)), headID(PartOrZero(parts, AvatarBodyPart::Head)),
      mouthID(PartOrZero(parts, AvatarBodyPart::Mouth)), eyeID(PartOrZero(parts, AvatarBodyPart::Eye)),
      pantsID(PartOrZero(parts, AvatarBodyPart::Pants)), socksID(PartOrZero(parts, AvatarBodyPart::Socks)),
      shoesID(PartOrZero(parts, AvatarBodyPart::Shoes)), clothID(PartOrZero(parts, AvatarBodyPart::Body)) {}

AvatarRepresent::AvatarRepresent(std::string_view text) {
  // This and the later early returns leave every field at its default, which is the empty female
  // look.
  if (IsBlank(text)) return;
  // Decoded into a buffer kept for the thread, so parsing the texts of a room's players does not allocate.
  thread_local std::vector<std::uint8_t> bytes;
  std::string error;
  if (!base64::Decode(text, bytes, error)) {
    log::Error("avatar text dropped: not Base64 ({})", error);
    return;
  }
  // Guards the reads below, which run up to byte 39.
  if (bytes.size() < kByteSize) {
    log::Error("avatar text dropped: {} bytes, {} needed", bytes.size(), kByteSize);
    return;
  }
  Values v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = ReadLittleEndian(bytes.data() + i * sizeOfInt);
  // The upper three bytes are dropped, so a first value of 0x101 reads as 1 and is written back as
  // 1.
  sex = static_cast<AvatarSex>(static_cast<std::uint8_t>(v[0] & 0xFF));
  accessoryID = v[1];
  hairID = v[2];
  headID = v[3];
  mouthID = v[4];
  eyeID = v[5];
  pantsID = v[6];
  socksID = v[7];
  shoesID = v[8];
  clothID = v[9];
}

std::array<std::uint8_t, AvatarRepresent::kByteSize> AvatarRepresent::ToBytes() const {
  std::array<std::uint8_t, kByteSize> bytes{};
  const Values v = ToValues(*this);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto u = static_cast<std::uint32_t>(v[i]);
    // Lowest byte first, the mirror of ReadLittleEndian.
    for (int b = 0; b < sizeOfInt; ++b) bytes[i * sizeOfInt + b] = static_cast<std::uint8_t>(u >> (8 * b));
  }
  return bytes;
}

// 40 bytes are 13 groups of three and one byte over: 52 characters, then four more ending in "==",
// 56 in all.
std::string AvatarRepresent::ToBase64Str() const {
  const auto bytes = ToBytes();
  return base64::Encode(std::span<const std::uint8_t>(bytes));
}

std::int32_t AvatarRepresent::FaceSeed() const {
  // Unsigned on purpose: the multiplication is meant to wrap at 32 bits, which would be undefined
  // for a signed integer.
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : ToBytes()) {
    hash ^= b;
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash);
}

} // namespace qb
