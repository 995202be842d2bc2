// Defaults and JSON text of the room's game settings.
#include "room/DrawGameRoomCustomProperties.h"

#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"

namespace qb {

DrawGameRoomCustomProperties DrawGameRoomCustomProperties::GetDefault() {
  return {.paintTime = 60, .dictName = "乱七八糟", .maxRound = 16, .loop = 1, .mode = 0};
}

DrawGameRoomCustomProperties DrawGameRoomCustomProperties::FromText(std::string_view text) {
  DrawGameRoomCustomProperties settings = GetDefault();
  // Empty text returns before the parser runs, so it brings the default without a warning in the
  // log.
  if (text.empty()) return settings;
  std::string error;
  if (!json::FromText(text, settings, error)) {
    log::Warning("room settings dropped, read as the default: {}", error);
    // Builds the default anew: `settings` was already handed to the parser, so after a failure it
    // need not still hold the default values.
    return GetDefault();
  }
  return settings;
}

std::string DrawGameRoomCustomProperties::ToText() const { return json::ToText(*this); }

} // namespace qb
