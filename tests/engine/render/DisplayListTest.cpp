// The areas where two frames' display lists can draw different pixels: none for equal lists, the bounds of what
// was inserted, removed, moved, recoloured, re-textured or reordered, grown over commands that must be drawn
// whole, and no answer past the edit bound.
#include "engine/render/DisplayList.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qb {
namespace {

// Has a size but no pixels: the lists are only compared here, never drawn, so the tests need just
// its identity and its content changes.
class StandInTexture final : public Texture {
public:
  int Width() const override { return 8; }
  int Height() const override { return 8; }
  bool IsRenderTarget() const override { return false; }
};

// A command: a square of `size` pixels at (x, y) in a colour, optionally textured and to be drawn whole.
struct Square {
  int x = 0;
  int y = 0;
  int size = 10;
  std::uint8_t red = 0;
  const Texture* texture = nullptr;
  bool whole = false;
};

// Passed unchanged with every command, so two lists differ only through their squares.
constexpr PixelRect kScreen{0, 0, 1000, 1000};

// Resets first, so a list can be filled again, as the last test does. Each list then starts with
// the same clear, followed by the squares in drawing order.
void Fill(DisplayList& list, const std::vector<Square>& squares) {
  list.Reset();
  list.AddClear({255, 255, 255, 255}, kScreen);
  for (const Square& s : squares) {
    const Rgba8 c{s.red, 0, 0, 255};
    const auto fx = static_cast<float>(s.x), fy = static_cast<float>(s.y), fs = static_cast<float>(s.size);
    // The corners run from top left to top right, bottom right and bottom left; the indices split
    // the square into two triangles along the diagonal from corner 0 to corner 2.
    const std::array<Vertex, 4> v{Vertex{{fx, fy}, c, {0, 0}}, Vertex{{fx + fs, fy}, c, {1, 0}},
                                  Vertex{{fx + fs, fy + fs}, c, {1, 1}}, Vertex{{fx, fy + fs}, c, {0, 1}}};
    const std::array<int, 6> indices{0, 1, 2, 0, 2, 3};
    list.AddTriangles(s.texture, Shading::Normal, v, indices, kScreen, {s.x, s.y, s.size, s.size}, s.whole);
  }
}

// Counts the pixels of `r` that the areas cover. It adds up the overlaps, so a total equal to the
// full size of `r` proves full cover only if the areas do not overlap each other; the case loop
// checks that separately.
std::int64_t Covered(const std::vector<PixelRect>& areas, const PixelRect& r) {
  std::int64_t n = 0;
  for (const PixelRect& a : areas) {
    const PixelRect common = a.Intersect(r);
    // Widened before multiplying, so that the product is not limited to the range of int.
    if (!common.Empty()) n += static_cast<std::int64_t>(common.width) * common.height;
  }
  return n;
}

TEST(DisplayList, ChangedAreasHoldWhatDiffersAndNothingElse) {
  StandInTexture picture;
  const Square a{10, 10}, b{100, 10}, c{200, 10}, d{300, 10};
  struct Case {
    const char* name;
    std::vector<Square> before;
    std::vector<Square> after;
    std::vector<PixelRect> changed;   // each covered in full
    std::vector<PixelRect> unchanged; // none of it covered
  };
  // In "reordered", the squares span x 100 to 150, y 10 to 60 and x 120 to 170, y 20 to 70, so
  // they share 30 by 40 pixels from (120, 20). In the last case the new square reaches from 90 to
  // 110 and touches the whole square of 0 to 100, so the area grows to 0 to 110 both ways.
  const std::vector<Case> cases{
      {"equal", {a, b, c}, {a, b, c}, {}, {{0, 0, 1000, 1000}}},
      {"moved", {a, b, c}, {a, {150, 10}, c}, {{100, 10, 10, 10}, {150, 10, 10, 10}}, {{10, 10, 10, 10}}},
      {"recoloured", {a, b, c}, {a, {100, 10, 10, 200}, c}, {{100, 10, 10, 10}}, {{200, 10, 10, 10}}},
      {"inserted", {a, c}, {a, b, c}, {{100, 10, 10, 10}}, {{10, 10, 10, 10}, {200, 10, 10, 10}}},
      {"removed", {a, b, c, d}, {a, c, d}, {{100, 10, 10, 10}}, {{200, 10, 10, 10}, {300, 10, 10, 10}}},
      // Of two overlapping squares whose order swaps, one is redrawn: where they overlap.
      {"reordered",
       {a, {100, 10, 50, 1}, {120, 20, 50, 2}, d},
       {a, {120, 20, 50, 2}, {100, 10, 50, 1}, d},
       {{120, 20, 30, 40}},
       {{300, 10, 10, 10}, {10, 10, 10, 10}}},
      {"retextured", {a, b}, {a, {100, 10, 10, 0, &picture}}, {{100, 10, 10, 10}}, {{10, 10, 10, 10}}},
      {"a whole command cut by a change is taken in whole",
       {{0, 0, 100, 0, nullptr, true}, c},
       {{0, 0, 100, 0, nullptr, true}, {90, 90, 20, 9}, c},
       {{0, 0, 110, 110}},
       {{200, 10, 10, 10}}},
  };
  for (const Case& test : cases) {
    DisplayList before, after;
    Fill(before, test.before);
    Fill(after, test.after);
    std::vector<PixelRect> areas;
    // Called on the newer list with the older one as argument; true means that the areas can be
    // used.
    ASSERT_TRUE(after.ChangedAreas(before, areas)) << test.name;
    for (const PixelRect& r : test.changed)
      EXPECT_EQ(Covered(areas, r), static_cast<std::int64_t>(r.width) * r.height) << test.name;
    for (const PixelRect& r : test.unchanged) EXPECT_EQ(Covered(areas, r), 0) << test.name;
    // Compares each pair once. Overlapping areas would also make Covered count pixels twice, which
    // could hide a gap.
    for (std::size_t i = 0; i < areas.size(); ++i)
      for (std::size_t j = i + 1; j < areas.size(); ++j)
        EXPECT_TRUE(areas[i].Intersect(areas[j]).Empty()) << test.name << ": areas overlap";
  }
}

TEST(DisplayList, AContentChangeOfATextureChangesItsCommands) {
  StandInTexture picture;
  DisplayList before, after;
  Fill(before, {{10, 10, 10, 0, &picture}});
  // Must come between the two fills: both lists use the same texture object and the same square,
  // so this change is the only difference.
  picture.ContentChanged();
  Fill(after, {{10, 10, 10, 0, &picture}});
  std::vector<PixelRect> areas;
  ASSERT_TRUE(after.ChangedAreas(before, areas));
  EXPECT_EQ(Covered(areas, {10, 10, 10, 10}), 100);
}

TEST(DisplayList, ManyScatteredChangesMergeIntoFewAreasAndTooManyGiveUp) {
  std::vector<Square> before, after;
  for (int i = 0; i < 20; ++i) {
    before.push_back({40 * i, 7 * i});
    // Squares with an even index turn red 9 and the others stay 0, so ten changes alternate with
    // ten squares that are equal in both lists.
    after.push_back({40 * i, 7 * i, 10, static_cast<std::uint8_t>(i % 2 == 0 ? 9 : 0)});
  }
  DisplayList first, second;
  Fill(first, before);
  Fill(second, after);
  std::vector<PixelRect> areas;
  ASSERT_TRUE(second.ChangedAreas(first, areas));
  EXPECT_LE(areas.size(), DisplayList::kMaxAreas);
  // Only the changed squares are checked, since merging areas may take in unchanged ones that lie
  // between them.
  for (int i = 0; i < 20; i += 2) EXPECT_EQ(Covered(areas, {40 * i, 7 * i, 10, 10}), 100) << i;

  std::vector<Square> moved;
  // The loop includes kMaxEdits, so one square more than the bound is added. None matches an old
  // one: those have y = 7 * i, at most 133, and these have y = 500.
  for (int i = 0; i <= DisplayList::kMaxEdits; ++i) moved.push_back({i, 500});
  Fill(second, moved);
  EXPECT_FALSE(second.ChangedAreas(first, areas));
}

} // namespace
} // namespace qb
