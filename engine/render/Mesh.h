// Triangle geometry in the form the render device draws: vertices and 32-bit indices, three per triangle.
#pragma once

#include "engine/render/Vertex.h"

#include <vector>

namespace qb {

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  bool Empty() const { return indices.empty(); }
};

} // namespace qb
