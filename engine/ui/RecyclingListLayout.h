// The arithmetic of a vertical recycling list: where each cell starts, how tall the content is, which cells a
// viewport at a scroll offset shows, and the conversions between scroll offset and normalised position (1 = top,
// 0 = bottom, as a scroll view reports it).
#pragma once

#include <cstddef>
#include <vector>

namespace qb::ui {

class RecyclingListLayout {
public:
  struct Range {
    std::size_t first = 0;  // first visible index
    std::size_t end = 0;    // one past the last visible index; first == end when none
  };

  // Cell sizes in order; spacing between cells; padding before the first and after the last.
  void Reset(const std::vector<float>& sizes, float spacing, float paddingTop, float paddingBottom);

  std::size_t Count() const { return starts_.size(); }
  float ContentSize() const { return content_; }
  float CellStart(std::size_t index) const { return starts_[index]; }
  float CellSize(std::size_t index) const { return sizes_[index]; }

  // Cells that overlap [offset, offset + viewport).
  Range Visible(float offset, float viewport) const;

  float MaxOffset(float viewport) const;
  float ClampOffset(float offset, float viewport) const;
  float NormalizedFromOffset(float offset, float viewport) const;
  float OffsetFromNormalized(float normalized, float viewport) const;
  // The offset that puts the cell at the top of the viewport (clamped to the scroll range).
  float OffsetOfIndex(std::size_t index, float viewport) const;

private:
  std::vector<float> starts_;
  std::vector<float> sizes_;
  float content_ = 0;
};

} // namespace qb::ui
