// One drawing of a game-state record's RewindingPaints: the reply to the game command "GRPS".
#pragma once

#include "game/eConfirmState.h"
#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

struct PaintCache {
  std::vector<std::string> Paint;             // the drawing's chunks
  eConfirmState ConfirmState = eConfirmState::None;
  std::int32_t ConfirmSeed = 0;               // carried, not read

  static constexpr auto Fields() {
    using T = PaintCache;
    return json::FieldList(json::F("Paint", &T::Paint, 4096), json::F("ConfirmState", &T::ConfirmState),
                           json::F("ConfirmSeed", &T::ConfirmSeed));
  }
};

} // namespace qb
