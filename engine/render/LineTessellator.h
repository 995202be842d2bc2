// Turns thick polylines into triangles: one quad per segment, a fan on the outer side of every join and a half
// disc at each end, so the shape is the set of points within half the width of the path (round caps and joins).
// Joins and caps use as many fan steps as keep the arc within `tolerance` target pixels of a true circle.
// Edges are anti-aliased: a fringe `feather` target units wide around the shape ramps the alpha from the stroke's
// to 0 (vertex colours do the ramp, so every rasteriser that interpolates them draws it alike).
// Overlapping pieces are drawn twice, which is invisible for opaque strokes (strokes with alpha darken at joins).
// A line's fringe triangles come first and its solid ones after them: an opaque stroke looks the same either way,
// and a device can draw the solid run of each line unblended in one go.
#pragma once

#include "engine/render/Affine2.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Rgba8.h"
#include "engine/render/Vec2.h"

#include <span>

namespace qb {

class LineTessellator {
public:
  explicit LineTessellator(float tolerance = 0.25f, float feather = 1.0f) : tolerance_(tolerance), feather_(feather) {}

  // The fringe width in target units (one output pixel); 0 draws hard edges.
  void SetFeather(float feather) { feather_ = feather > 0 ? feather : 0; }
  float Feather() const { return feather_; }

  // Appends a line renderer's triangles, its points and widths mapped into target units by `worldToTarget`.
  // Lines with fewer than 2 points add nothing; a line whose points all coincide adds a disc.
  void Append(const LineRenderer& line, const Affine2& worldToTarget, Mesh& mesh);
  // Appends a polyline already in target units, with widths and colours interpolated from first to last point.
  void AppendPolyline(std::span<const Vec2> points, float startWidth, float endWidth, Rgba8 startColor,
                      Rgba8 endColor, Mesh& mesh);

private:
  int ArcSteps(float radius, float angle) const;
  // A fan from the unit direction `from` to `to` (exactly, so it meets the neighbouring quad's corner without a
  // seam), solid out to `inner` (indices to `solid_`), with the fringe out to `outer` (indices to the mesh).
  void AppendFan(Vec2 center, Vec2 from, Vec2 to, float angle, int steps, float inner, float outer, Rgba8 color,
                 Mesh& mesh);

  float tolerance_;
  float feather_;
  std::vector<Vec2> scratch_;
  // The solid triangles of the line being appended, added to the mesh after its fringe.
  std::vector<int> solid_;
  // Indices of the line's distinct points.
  std::vector<std::size_t> kept_;
};

} // namespace qb
