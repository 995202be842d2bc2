// The recycling list's visible range and scroll conversions.
#include "engine/ui/RecyclingListLayout.h"

#include <gtest/gtest.h>

namespace qb::ui {
namespace {

TEST(RecyclingListLayout, VisibleRangeCoversExactlyTheOverlappingCells) {
  RecyclingListLayout layout;
  layout.Reset({100, 100, 50, 100, 100}, 10, 5, 5);
  // Starts: 5, 115, 225, 285, 395; content 5 + 450 + 40 + 5 = 500.
  EXPECT_FLOAT_EQ(layout.ContentSize(), 500);
  EXPECT_FLOAT_EQ(layout.CellStart(3), 285);
  auto range = layout.Visible(0, 120);
  EXPECT_EQ(range.first, 0u);
  EXPECT_EQ(range.end, 2u);
  range = layout.Visible(105, 10);  // only the gap between cells 0 and 1... and cell 0's end at 105
  EXPECT_EQ(range.first, 1u);
  EXPECT_EQ(range.end, 1u);
  range = layout.Visible(230, 1000);
  EXPECT_EQ(range.first, 2u);
  EXPECT_EQ(range.end, 5u);
  EXPECT_EQ(layout.Visible(0, 0).end, 0u);
}

TEST(RecyclingListLayout, NormalisedPositionIsOneAtTopAndZeroAtBottom) {
  RecyclingListLayout layout;
  layout.Reset(std::vector<float>(10, 100), 0, 0, 0);
  EXPECT_FLOAT_EQ(layout.NormalizedFromOffset(0, 400), 1);
  EXPECT_FLOAT_EQ(layout.NormalizedFromOffset(600, 400), 0);
  EXPECT_FLOAT_EQ(layout.NormalizedFromOffset(300, 400), 0.5f);
  EXPECT_FLOAT_EQ(layout.OffsetFromNormalized(0.25f, 400), 450);
  EXPECT_FLOAT_EQ(layout.OffsetOfIndex(2, 400), 200);
  EXPECT_FLOAT_EQ(layout.OffsetOfIndex(9, 400), 600);  // clamped: the last page
  // Content shorter than the viewport: nothing to scroll, the list is at its top.
  layout.Reset({100}, 0, 0, 0);
  EXPECT_FLOAT_EQ(layout.NormalizedFromOffset(50, 400), 1);
  EXPECT_FLOAT_EQ(layout.ClampOffset(50, 400), 0);
}

} // namespace
} // namespace qb::ui
