/*
 * Translates body part and link names to enum values, and body parts back to names, through tables
 * whose positions are the enum values.
 */
#include "content/AvatarTypes.h"

#include <array>

namespace qb {

namespace {
// The order must match AvatarBodyPart: "Body" at index 5 parses to the value 5.
constexpr std::array<std::string_view, kAvatarBodyPartCount> kPartNames{
    "Accessory", "Hair", "Head", "Mouth", "Eye", "Body", "Pants", "Socks", "Shoes", "Cloth"};
constexpr std::array<std::string_view, 3> kLinkNames{"None", "HairBackground", "LowerBody"};
} // namespace

std::optional<AvatarBodyPart> ParseAvatarBodyPart(std::string_view name) {
  for (std::size_t i = 0; i < kPartNames.size(); ++i)
    if (kPartNames[i] == name) return static_cast<AvatarBodyPart>(i);
  return std::nullopt;
}

std::optional<AvatarBodyLinkPart> ParseAvatarBodyLinkPart(std::string_view name) {
  for (std::size_t i = 0; i < kLinkNames.size(); ++i)
    if (kLinkNames[i] == name) return static_cast<AvatarBodyLinkPart>(i);
  return std::nullopt;
}

std::string_view AvatarBodyPartName(AvatarBodyPart part) {
  // A negative value becomes a huge index and so also yields "?".
  const auto index = static_cast<std::size_t>(part);
  return index < kPartNames.size() ? kPartNames[index] : std::string_view("?");
}

} // namespace qb
