// Game command "CF": back from the ranking to the waiting room.
#pragma once

#include "platform/json/JsonFields.h"

#include <string>

namespace qb::NetworkCommand {

struct BackToRoom {
  std::string cmd = "CF";

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3();

  static constexpr auto Fields() {
    using T = BackToRoom;
    return json::FieldList(json::F("cmd", &T::cmd));
  }
};

} // namespace qb::NetworkCommand
