// Line renderer positions.
#include "engine/render/LineRenderer.h"

#include <algorithm>

namespace qb {

// Resizes the point list, taking a negative count as zero; the fill value is copied before the
// vector can reallocate.
void LineRenderer::SetPositionCount(int count) {
  const auto size = static_cast<std::size_t>(std::max(count, 0));
  positions_.resize(size, positions_.empty() ? Vector3{} : positions_.back());
}

} // namespace qb
