// Game command "PT": one chunk of the player's drawing.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::NetworkCommand {

struct PlayerConfirmPaint {
  std::string cmd = "PT";
  std::int32_t round = 0;
  std::string paint; // one drawing chunk
  bool isFinal = false; // last chunk of the drawing

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(std::string_view paintData, std::int32_t round, bool isFinal);

  static constexpr auto Fields() {
    using T = PlayerConfirmPaint;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("round", &T::round), json::F("paint", &T::paint), json::F("isFinal", &T::isFinal));
  }
};

} // namespace qb::NetworkCommand
