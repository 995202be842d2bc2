// Formatting of the room-server client's log lines.
#include "room/NetUtil.h"

#include "engine/core/Log.h"

namespace qb::NetUtil {

namespace {
constexpr std::uint32_t kLogColour = 0x7FD4FFFF;
constexpr std::uint32_t kWarningColour = 0xFFD400FF;
constexpr std::uint32_t kErrorColour = 0xFF4040FF;
} // namespace

// The colour is printed as eight uppercase hex digits with leading zeros kept, so 0x00FF00FF still
// gives a full "#00FF00FF" tag.
std::string CoverByColor(std::string_view text, std::uint32_t rgba) {
  return fmt::format("<color=#{:08X}>{}</color>", rgba, text);
}

void Log(std::string_view message) { log::Info("{}", CoverByColor(fmt::format("NetV3 Log: {}", message), kLogColour)); }

void LogWarning(std::string_view message) {
  // The finished text goes in as an argument of "{}", not as the format itself, so braces inside a
  // message are printed as they are.
  log::Warning("{}", CoverByColor(fmt::format("NetV3 Warning: {}", message), kWarningColour));
}

void LogError(std::string_view message) {
  log::Error("{}", CoverByColor(fmt::format("NetV3 Error: {}", message), kErrorColour));
}

} // namespace qb::NetUtil
