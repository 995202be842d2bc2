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

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(bool isGood, std::int32_t count);

  static constexpr auto Fields() {
    using T = PlayerVoteV2;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("good", &T::good), json::F("count", &T::count));
  }
};

} // namespace qb::NetworkCommand
