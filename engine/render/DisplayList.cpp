// Recording of a frame's draw commands and the order-preserving comparison of two frames.
#include "engine/render/DisplayList.h"

#include <algorithm>
#include <cstring>

namespace qb {

namespace {

// Records a frame's draw commands and works out which rectangles differ from the frame before. The
// Add methods append commands that refer to ranges of shared vertex, index, point and line arrays,
// which is why Reset empties them all together. ChangedAreas strips the equal start and end of
// both lists, lets Diff pass the areas of unmatched commands to AddArea, then grows the result
// over the whole commands it cuts.
constexpr int kDiagonals = 2 * DisplayList::kMaxEdits + 3;
// Diagonals run from -kMaxEdits to kMaxEdits with a spare slot at each end, so reading k - 1 and k
// + 1 stays inside the row. With 64 edits a row has 131 slots and diagonal 0 is slot 65.
constexpr int kOrigin = DisplayList::kMaxEdits + 1;

template <class T> bool SameItems(std::span<const T> a, std::span<const T> b) {
  // Bytes are compared, so 0.0 and -0.0 count as different, which costs no more than a redraw. The
  // empty test keeps null pointers away from memcmp.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

std::int64_t AreaOf(const PixelRect& r) { return static_cast<std::int64_t>(r.width) * r.height; }

} // namespace

DisplayList::DisplayList() {
  trace_.resize(static_cast<std::size_t>(kMaxEdits + 1) * kDiagonals);
  // One slot above the limit, since AddArea pushes first and merges down afterwards.
  areas_.reserve(kMaxAreas + 1);
}

void DisplayList::Reset() {
  commands_.clear();
  vertices_.clear();
  indices_.clear();
  points_.clear();
  lines_.clear();
}

void DisplayList::AddClear(Rgba8 color, PixelRect area) {
  DisplayCommand& command = commands_.emplace_back();
  command.kind = DisplayCommand::Kind::Clear;
  command.color = color;
  command.clip = area;
  command.area = area;
}

void DisplayList::AddTriangles(const Texture* texture, Shading shading, std::span<const Vertex> vertices,
                               std::span<const int> indices, PixelRect clip, PixelRect area, bool whole) {
  if (area.Empty()) return;
  DisplayCommand& command = commands_.emplace_back();
  command.kind = DisplayCommand::Kind::Triangles;
  command.shading = shading;
  command.whole = whole;
  command.texture = texture;
  if (texture != nullptr) {
    // Copied while recording: Same compares these numbers and does not read the texture, which may
    // have changed since.
    command.textureSerial = texture->Serial();
    command.textureVersion = texture->ContentVersion();
  }
  command.clip = clip;
  command.area = area;
  // Offsets rather than pointers, since the arrays may reallocate as they grow; they are taken
  // before the insert, so they mark where this command's data starts.
  command.first = static_cast<std::uint32_t>(vertices_.size());
  command.count = static_cast<std::uint32_t>(vertices.size());
  command.firstItem = static_cast<std::uint32_t>(indices_.size());
  command.itemCount = static_cast<std::uint32_t>(indices.size());
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  indices_.insert(indices_.end(), indices.begin(), indices.end());
}

void DisplayList::AddPolylines(std::span<const Vec2> points, std::span<const Polyline> lines, Shading shading,
                               PixelRect clip, PixelRect area) {
  if (area.Empty()) return;
  DisplayCommand& command = commands_.emplace_back();
  command.kind = DisplayCommand::Kind::Polylines;
  command.shading = shading;
  command.clip = clip;
  command.area = area;
  command.first = static_cast<std::uint32_t>(points_.size());
  command.count = static_cast<std::uint32_t>(points.size());
  command.firstItem = static_cast<std::uint32_t>(lines_.size());
  command.itemCount = static_cast<std::uint32_t>(lines.size());
  points_.insert(points_.end(), points.begin(), points.end());
  lines_.insert(lines_.end(), lines.begin(), lines.end());
}

std::span<const Vertex> DisplayList::Vertices(const DisplayCommand& command) const {
  return std::span(vertices_).subspan(command.first, command.count);
}

std::span<const int> DisplayList::Indices(const DisplayCommand& command) const {
  return std::span(indices_).subspan(command.firstItem, command.itemCount);
}

std::span<const Vec2> DisplayList::Points(const DisplayCommand& command) const {
  return std::span(points_).subspan(command.first, command.count);
}

std::span<const Polyline> DisplayList::Lines(const DisplayCommand& command) const {
  return std::span(lines_).subspan(command.firstItem, command.itemCount);
}

bool DisplayList::Same(const DisplayList& aList, const DisplayCommand& a, const DisplayCommand& b) const {
  if (a.kind != b.kind || a.shading != b.shading || a.whole != b.whole || a.textureSerial != b.textureSerial ||
      a.textureVersion != b.textureVersion || a.area != b.area || a.clip != b.clip || a.count != b.count ||
      a.itemCount != b.itemCount)
    return false;
  switch (a.kind) {
  case DisplayCommand::Kind::Clear: return a.color == b.color;
  case DisplayCommand::Kind::Triangles:
    return SameItems(aList.Vertices(a), Vertices(b)) && SameItems(aList.Indices(a), Indices(b));
  case DisplayCommand::Kind::Polylines:
    return SameItems(aList.Points(a), Points(b)) && SameItems(aList.Lines(a), Lines(b));
  }
  return false;
}

bool DisplayList::ChangedAreas(const DisplayList& previous, std::vector<PixelRect>& areas) {
  areas_.clear();
  const std::size_t n = previous.commands_.size();
  const std::size_t m = commands_.size();
  std::size_t prefix = 0;
  while (prefix < n && prefix < m && Same(previous, previous.commands_[prefix], commands_[prefix])) ++prefix;
  std::size_t suffix = 0;
  // The bounds leave out the prefix so no command is matched twice: for previous A A and current A
  // the prefix is 1 and the suffix stays 0.
  while (suffix < n - prefix && suffix < m - prefix &&
         Same(previous, previous.commands_[n - 1 - suffix], commands_[m - 1 - suffix]))
    ++suffix;
  const auto restN = static_cast<std::int64_t>(n - prefix - suffix);
  const auto restM = static_cast<std::int64_t>(m - prefix - suffix);
  // A rest of up to 64 commands in total can be removed and inserted outright, so Diff succeeds.
  // Above that it depends on the matches, but 100 against 30 needs at least 70 edits.
  if (restN + restM > kMaxEdits) {
    // More edits than allowed for certain; a diff could only fail.
    if (restN == 0 || restM == 0 || std::max(restN, restM) - std::min(restN, restM) > kMaxEdits) return false;
  }
  if (!Diff(previous, prefix, static_cast<int>(restN), static_cast<int>(restM))) return false;
  // Areas grow over the whole commands they cut into, until none is cut.
  for (bool grown = !areas_.empty(); grown;) {
    grown = false;
    for (const DisplayCommand& command : commands_) {
      if (!command.whole) continue;
      for (const PixelRect& area : areas_) {
        const PixelRect common = area.Intersect(command.area);
        if (common.Empty() || common == command.area) continue;
        // AddArea reorders areas_, so the loop over it must be left at once. Another pass follows
        // because the larger area may now cut commands already checked.
        AddArea(command.area);
        grown = true;
        break;
      }
    }
  }
  areas.assign(areas_.begin(), areas_.end());
  return true;
}

bool DisplayList::Diff(const DisplayList& previous, std::size_t from, int n, int m) {
  // Myers' greedy diff: trace_ row d holds, for each diagonal k = x - y, the furthest x reached with d edits, where
  // x counts previous commands and y this list's.
  const DisplayCommand* a = previous.commands_.data() + from;
  const DisplayCommand* b = commands_.data() + from;
  int* v = trace_.data();
  // Zeros in row 0 make the search start at x = 0 on diagonal 0.
  std::fill(v, v + kDiagonals, 0);
  int found = -1;
  for (int d = 0; d <= kMaxEdits && found < 0; ++d) {
    int* row = trace_.data() + static_cast<std::size_t>(d) * kDiagonals;
    // Step d writes only every second diagonal, so the neighbours it reads still hold the values
    // of step d - 1. Keeping a row per step lets the walk back retrace the path.
    if (d > 0) std::copy(row - kDiagonals, row, row);
    for (int k = -d; k <= d; k += 2) {
      // Takes the neighbour that reached further: from k + 1 by an insertion (x stays), from k - 1
      // by a removal (x + 1). At k = -d and k = d only one neighbour was reached.
      int x = (k == -d || (k != d && row[kOrigin + k - 1] < row[kOrigin + k + 1])) ? row[kOrigin + k + 1]
                                                                                    : row[kOrigin + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && Same(previous, a[x], b[y])) {
        ++x;
        ++y;
      }
      row[kOrigin + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  // Back from the end: each edit is a removed previous command (a step in x) or an inserted one (a step in y).
  int x = n;
  int y = m;
  for (int d = found; d > 0; --d) {
    // Row d - 1 holds the neighbour values step d chose from, so the same test finds the same
    // choice again.
    const int* row = trace_.data() + static_cast<std::size_t>(d - 1) * kDiagonals;
    const int k = x - y;
    const int prevK =
        (k == -d || (k != d && row[kOrigin + k - 1] < row[kOrigin + k + 1])) ? k + 1 : k - 1;
    const int prevX = row[kOrigin + prevK];
    const int prevY = prevX - prevK;
    // For a = A and b = B A, the match ends at d = 1 on diagonal -1; going back gives prevK = 0
    // and prevY = 0, so the area of B is added and A counts as kept.
    if (prevK == k + 1) AddArea(b[prevY].area);
    else AddArea(a[prevX].area);
    x = prevX;
    y = prevY;
  }
  return true;
}

void DisplayList::AddArea(PixelRect area) {
  if (area.Empty()) return;
  // Areas are kept disjoint, so no pixel is drawn twice over: one meeting another is merged with it.
  for (std::size_t i = 0; i < areas_.size();) {
    if (areas_[i].Intersect(area).Empty()) {
      ++i;
      continue;
    }
    area = area.Union(areas_[i]);
    areas_[i] = areas_.back();
    areas_.pop_back();
    // The grown area may now meet rectangles already passed over, so the scan starts again.
    i = 0;
  }
  areas_.push_back(area);
  if (areas_.size() <= kMaxAreas) return;
  // Too many: the pair whose union adds the fewest pixels becomes one.
  std::size_t bestI = 0, bestJ = 1;
  // Disjoint areas never have a union smaller than their sum, so no real cost is negative and -1
  // can mean that no pair has been tried.
  std::int64_t bestCost = -1;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    for (std::size_t j = i + 1; j < areas_.size(); ++j) {
      const std::int64_t cost = AreaOf(areas_[i].Union(areas_[j])) - AreaOf(areas_[i]) - AreaOf(areas_[j]);
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestI = i;
        bestJ = j;
      }
    }
  }
  const PixelRect merged = areas_[bestI].Union(areas_[bestJ]);
  // bestJ is the larger index, so filling its slot from the back first leaves bestI valid.
  areas_[bestJ] = areas_.back();
  areas_.pop_back();
  areas_[bestI] = areas_.back();
  areas_.pop_back();
  // The merged rectangle may overlap others, so it goes through the same check. Of 7 areas 5 are
  // left here, so adding one cannot pass the limit again.
  AddArea(merged);
}

} // namespace qb
