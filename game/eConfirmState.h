// How the content of a step came about; the guessing view and the replay choose captions and pictures by it.
#pragma once

#include <cstdint>

namespace qb {

enum class eConfirmState : std::int32_t {
  None = 0,               // handed in nothing while online (a blank)
  NullOffLine = 1,        // offline, gave nothing
  NullOnLine = 2,         // handed in nothing while online (a blank)
  ValueOnLine = 3,        // the player's own content
  ValueOnLintIllegal = 4, // content that was not accepted (counted as no answer)
  ValueCopyOffLine = 5,   // offline; the server supplied the content
  ValueCopyOnLine = 6,    // gave nothing; the server supplied the content
};

// The content is a real drawing or text (the player's own, or one the server supplied): a replay shows its picture;
// any other state shows the fallback picture.
constexpr bool IsDrawnContent(eConfirmState state) {
  return state == eConfirmState::ValueOnLine || state == eConfirmState::ValueCopyOffLine ||
         state == eConfirmState::ValueCopyOnLine;
}

} // namespace qb
