// A drawing material: a named shading shared by reference. Its address is its identity (line materials are looked
// up by it), so materials live as long as the program or the scene that lists them.
#pragma once

#include "engine/render/Shading.h"

#include <string>

namespace qb {

class Material {
public:
  Material(std::string name, Shading shading) : name_(std::move(name)), shading_(shading) {}
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  const std::string& Name() const { return name_; }
  Shading GetShading() const { return shading_; }

  // The built-in materials: drawn as given, and desaturated.
  static const Material& Default();
  static const Material& Grey();

private:
  std::string name_;
  Shading shading_;
};

} // namespace qb
