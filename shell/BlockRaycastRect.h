// An invisible area that only swallows touches: it draws nothing and builds no mesh, yet stops pointers over its
// rectangle from reaching whatever lies below.
#pragma once

#include "engine/ui/RaycastBlocker.h"

namespace qb {

class BlockRaycastRect : public ui::RaycastBlocker {};

} // namespace qb
