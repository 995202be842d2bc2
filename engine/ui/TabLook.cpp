// Tab colours from the toggle state.
#include "engine/ui/TabLook.h"

#include "engine/ui/Theme.h"

namespace qb::ui {

void TabLook::LateUpdate() {
  const Toggle* t = toggle.Get();
  if (!t) return;
  if (Image* p = pill.Get()) p->color = t->isOn() ? theme::kPrimary : theme::kSurface;
  if (Label* c = caption.Get()) c->color = t->isOn() ? theme::kInkOnPrimary : theme::kInkMuted;
}

} // namespace qb::ui
