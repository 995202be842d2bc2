// Built-in materials.
#include "engine/render/Material.h"

namespace qb {

// The local static is built on the first call and keeps one address until exit, so identity
// lookups stay valid.
const Material& Material::Default() {
  static const Material material("Default", Shading::Normal);
  return material;
}

const Material& Material::Grey() {
  static const Material material("Grey", Shading::Grey);
  return material;
}

} // namespace qb
