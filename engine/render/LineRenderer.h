// A thick polyline with round caps and joins: positions in world units (z ignored when drawing), a width and a
// colour at each end (interpolated by point index), and a shared material.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/core/Vector3.h"

#include <span>
#include <vector>

namespace qb {

class LineRenderer {
public:
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  // Never null: the default material unless a tool sets its own.
  const Material* sharedMaterial = &Material::Default();

  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with copies of the last point (or the origin) or shrinks from the end.
  void SetPositionCount(int count);
  Vector3 GetPosition(int index) const { return positions_.at(static_cast<std::size_t>(index)); }
  void SetPosition(int index, Vector3 position) { positions_.at(static_cast<std::size_t>(index)) = position; }
  void SetPositions(std::span<const Vector3> positions) { positions_.assign(positions.begin(), positions.end()); }
  void AddPosition(Vector3 position) { positions_.push_back(position); }
  std::span<const Vector3> Positions() const { return positions_; }

  void SetWidth(float width) { startWidth = endWidth = width; }
  void SetColor(Color color) { startColor = endColor = color; }

private:
  std::vector<Vector3> positions_;
};

} // namespace qb
