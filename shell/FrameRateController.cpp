// Frame pacing by movement.
#include "shell/FrameRateController.h"

#include "engine/core/Engine.h"
#include "engine/render/InputQueue.h"
#include "engine/tween/TweenManager.h"

namespace qb {

int FrameRateController::Step(bool moving, float dt) {
  if (moving) {
    remainTime = kFullRateHold;
    return 1;
  }
  remainTime -= dt;
  return remainTime > 0 ? 1 : 2;
}

void FrameRateController::Awake() {
  Engine& engine = Engine::Current();
  engine.SetTargetFrameRate(kTargetFrameRate);
  engine.SetRenderFrameInterval(1);
  // The input dispatcher empties the input queue in the Input phase, before Update; the platform fills it while it
  // polls events, so look right after that. Any pointer event this frame counts as touching the screen.
  inputWatch_ = engine.AddPhaseHook(FramePhase::PlatformEvents, [this] {
    touchedThisFrame_ = !Engine::Current().System<InputQueue>().Empty();
  });
}

void FrameRateController::Update() {
  Engine& engine = Engine::Current();
  const bool moving = touchedThisFrame_ || engine.System<TweenManager>().PlayingCount() > 0;
  const int interval = Step(moving, engine.Time().unscaledDeltaTime);
  if (engine.renderFrameInterval() != interval) engine.SetRenderFrameInterval(interval);
}

void FrameRateController::OnDestroy() { inputWatch_ = {}; }

} // namespace qb
