// Game command "VT2": a like or dislike change during the replay.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>

namespace qb::NetworkCommand {

struct PlayerVoteV2 {
  std::string cmd = "VT2";
  bool good = false; // direction of the change
  std::int32_t count = 0; // size of the change

  // The command's payload (the whole body of message 94), compact JSON text in UTF-8, written into `out` (which it
  // replaces): the replay sends one every 0.2 s from one buffer.
  static void WriteV3(bool isGood, std::int32_t count, std::string& out);

  static constexpr auto Fields() {
    using T = PlayerVoteV2;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("good", &T::good), json::F("count", &T::count));
  }
};

} // namespace qb::NetworkCommand
