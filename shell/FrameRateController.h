// Frame pacing: the game logic runs at 60 frames per second, and the screen is redrawn every frame while something
// moves (a tween runs or the player touches the screen) and for `kFullRateHold` seconds after, then only every
// second frame, which halves the drawing work while the game sits still.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"

namespace qb {

class FrameRateController : public Component {
public:
  static constexpr int kTargetFrameRate = 60;
  static constexpr float kFullRateHold = 0.5f;

  // How long full-rate redrawing goes on after the last movement or touch.
  float remainTime = 0;

  // One frame's decision: the render interval (1 or 2) for a frame with or without movement, lasting dt seconds.
  int Step(bool moving, float dt);

protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

private:
  Connection inputWatch_;
  bool touchedThisFrame_ = false;
};

} // namespace qb
