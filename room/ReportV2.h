// Game command "RP": report of a drawing.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::NetworkCommand {

struct ReportV2 {
  std::string cmd = "RP";
  std::string targetPlayerZeltId;
  std::string reportPlayerZeltId;
  std::int32_t reportChainIndex = 0;
  std::string note;

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(std::string_view tar, std::int32_t chainIndex, std::string_view self, std::string_view note);

  static constexpr auto Fields() {
    using T = ReportV2;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("targetPlayerZeltId", &T::targetPlayerZeltId), json::F("reportPlayerZeltId", &T::reportPlayerZeltId), json::F("reportChainIndex", &T::reportChainIndex), json::F("note", &T::note));
  }
};

} // namespace qb::NetworkCommand
