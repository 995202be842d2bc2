// A drawing tool: its stroke material and, for tools such as an eraser, a colour that replaces the brush colour.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Material.h"

#include <optional>
#include <string>

namespace qb::ui {

struct DrawingTool {
  std::string name;
  const Material* material = &Material::Default();
  std::optional<Color> fixedColor;
};

} // namespace qb::ui
