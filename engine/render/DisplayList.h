// One frame's draw commands on a target whose pixels persist from frame to frame (the software renderer's screen
// surface), kept so the next frame can be drawn as a repair of this one. A command holds what decides its pixels:
// its kind, its texture (serial and content version, not its address), shading, geometry or strokes as given,
// the output pixels it may touch (its clip) and those it can change (its bounds within the clip, in output pixels).
//
// ChangedAreas matches the commands of two lists in order (common prefix and suffix, then a Myers diff of what is
// left, bounded by kMaxEdits). Every pixel outside the bounds of the unmatched commands of either list is covered
// by the same commands, equal and in the same order, in both: drawing the new list there gives exactly the old
// pixels. So the new frame is the old one with only the commands meeting those areas drawn again, each clipped
// to them. The storage is reused from frame to frame: once a screen has been seen, recording allocates nothing.
#pragma once

#include "engine/render/Polyline.h"
#include "engine/render/Rgba8.h"
#include "engine/render/Shading.h"
#include "engine/render/StrokeRasterizer.h"
#include "engine/render/Texture.h"
#include "engine/render/Vertex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qb {

struct DisplayCommand {
  enum class Kind : std::uint8_t { Clear, Triangles, Polylines };

  Kind kind = Kind::Clear;
  Shading shading = Shading::Normal;
  // Drawn under a narrower clip its pixels could differ from drawing it whole (a renderer's stretched copy
  // re-derives its sampling from the clipped part): a changed area meeting it takes it in whole.
  bool whole = false;
  // Clear: the fill colour.
  Rgba8 color;
  const Texture* texture = nullptr;
  std::uint64_t textureSerial = 0;
  std::uint64_t textureVersion = 0;
  PixelRect clip;
  PixelRect area;
  // Triangles: vertices and indices; Polylines: points and lines (ranges of the list's storage).
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t firstItem = 0;
  std::uint32_t itemCount = 0;
};

class DisplayList {
public:
  // Edits (inserted plus removed commands) past which two lists count as unrelated.
  static constexpr int kMaxEdits = 64;
  // Changed areas kept at most; more are merged into their neighbours.
  static constexpr std::size_t kMaxAreas = 6;

  DisplayList();

  void Reset();
  void AddClear(Rgba8 color, PixelRect area);
  // `area` is where the command can change pixels (within `clip`); a command changing none is not kept.
  void AddTriangles(const Texture* texture, Shading shading, std::span<const Vertex> vertices,
                    std::span<const int> indices, PixelRect clip, PixelRect area, bool whole);
  void AddPolylines(std::span<const Vec2> points, std::span<const Polyline> lines, Shading shading, PixelRect clip,
                    PixelRect area);

  std::span<const DisplayCommand> Commands() const { return commands_; }
  std::span<const Vertex> Vertices(const DisplayCommand& command) const;
  std::span<const int> Indices(const DisplayCommand& command) const;
  std::span<const Vec2> Points(const DisplayCommand& command) const;
  std::span<const Polyline> Lines(const DisplayCommand& command) const;

  // Sets `areas` to at most kMaxAreas disjoint rectangles outside which this list draws the same pixels as
  // `previous`, each holding every `whole` command of this list it meets; false when the lists differ by more than
  // kMaxEdits commands (draw everything).
  bool ChangedAreas(const DisplayList& previous, std::vector<PixelRect>& areas);

private:
  // Whether command `a` of `aList` draws what command `b` of this list does.
  bool Same(const DisplayList& aList, const DisplayCommand& a, const DisplayCommand& b) const;
  // Adds the areas of the unmatched commands of previous[from, from + n) and this[from, from + m); false past
  // kMaxEdits.
  bool Diff(const DisplayList& previous, std::size_t from, int n, int m);
  void AddArea(PixelRect area);

  std::vector<DisplayCommand> commands_;
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Vec2> points_;
  std::vector<Polyline> lines_;
  // Working storage of ChangedAreas: the diff's furthest-reaching paths per edit count, the changed areas.
  std::vector<int> trace_;
  std::vector<PixelRect> areas_;
};

} // namespace qb
