// The spinner's per-frame turn.
#include "shell/RotatingCircle.h"

#include "engine/core/Engine.h"

namespace qb {

void RotatingCircle::Awake() {
  // An object assigned before waking is kept.
  if (!cachedTransform) cachedTransform = &gameObject();
}

void RotatingCircle::Update() {
  GameObject* turned = cachedTransform.Get();
  if (!turned) return;
  // Scaling by the frame time keeps the speed independent of the frame rate: at -270, a 0.02 s
  // frame turns -5.4 degrees.
  turned->SetLocalRotation(turned->localRotation() + rotatingSpeed * Engine::Current().Time().deltaTime);
}

} // namespace qb
