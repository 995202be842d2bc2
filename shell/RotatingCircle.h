// The spinner inside the busy indicator: turns its transform about z at a steady speed every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace qb {

class RotatingCircle : public Component {
public:
  Handle<GameObject> cachedTransform; // the turned object; its own object when not set
  float rotatingSpeed = -270;           // degrees per second (negative turns clockwise)

protected:
  void Awake() override;
  void Update() override;
};

} // namespace qb
