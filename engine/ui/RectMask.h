// Clips the drawing and the pointer hits of its object's descendants to its rect (a scroll view's viewport).
#pragma once

#include "engine/core/Component.h"

namespace qb::ui {

class RectMask : public Component {};

} // namespace qb::ui
