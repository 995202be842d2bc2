// Component basics: the enabled flag, and the base Update/LateUpdate that tell the engine a hook is not needed.
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"

namespace qb {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (gameObject_) gameObject_->RefreshComponent(*this);
}

// Reached only by components that do not override the hook.
void Component::Update() { wantsUpdate_ = false; }
void Component::LateUpdate() { wantsLateUpdate_ = false; }

} // namespace qb
