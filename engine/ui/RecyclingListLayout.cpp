// Cell positions, visible ranges and scroll conversions of a vertical recycling list.
#include "engine/ui/RecyclingListLayout.h"

#include <algorithm>

namespace qb::ui {

// Stacks cells of differing heights into running start positions, then answers from them which
// cells a viewport shows and how offsets map to the normalised position. Reset must run again
// whenever sizes, spacing or padding change. For example, sizes 10 and 20 with spacing 5 and
// padding 3 and 4 start at 3 and 18, with a content height of 42.
void RecyclingListLayout::Reset(const std::vector<float>& sizes, float spacing, float paddingTop,
                                float paddingBottom) {
  starts_.resize(sizes.size());
  sizes_.assign(sizes.begin(), sizes.end());
  float y = paddingTop;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    starts_[i] = y;
    sizes_[i] = std::max(0.f, sizes[i]);
    y += sizes_[i];
    if (i + 1 < sizes.size()) y += spacing;
  }
  content_ = y + paddingBottom;
}

RecyclingListLayout::Range RecyclingListLayout::Visible(float offset, float viewport) const {
  Range range;
  if (starts_.empty() || viewport <= 0) return range;
  const float top = offset;
  const float bottom = offset + viewport;
  // First cell whose end lies below the top edge.
  std::size_t lo = 0;
  std::size_t hi = starts_.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    // In that example, offset 13 with viewport 10 skips cell 0, which ends exactly at 13, and
    // yields the range 1 to 2.
    if (starts_[mid] + sizes_[mid] <= top) lo = mid + 1;
    else hi = mid;
  }
  range.first = lo;
  range.end = lo;
  while (range.end < starts_.size() && starts_[range.end] < bottom) ++range.end;
  return range;
}

float RecyclingListLayout::MaxOffset(float viewport) const { return std::max(0.f, content_ - viewport); }

float RecyclingListLayout::ClampOffset(float offset, float viewport) const {
  return std::clamp(offset, 0.f, MaxOffset(viewport));
}

float RecyclingListLayout::NormalizedFromOffset(float offset, float viewport) const {
  const float max = MaxOffset(viewport);
  // Content that fits the viewport counts as being at the top; this also avoids dividing by zero.
  if (max <= 0) return 1.f;
  return 1.f - std::clamp(offset, 0.f, max) / max;
}

float RecyclingListLayout::OffsetFromNormalized(float normalized, float viewport) const {
  return (1.f - std::clamp(normalized, 0.f, 1.f)) * MaxOffset(viewport);
}

float RecyclingListLayout::OffsetOfIndex(std::size_t index, float viewport) const {
  if (starts_.empty()) return 0;
  // An index past the end means the last cell. In a viewport of 30, its start of 18 is clamped to
  // 12.
  return ClampOffset(starts_[std::min(index, starts_.size() - 1)], viewport);
}

} // namespace qb::ui
