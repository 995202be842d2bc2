// The drawn-element base: its rect and hit test.
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace qb::ui {

// Gives drawn elements their rect and a rectangular hit test. The transform is looked up once,
// cached in rect_, and added when missing, so Raycast and drawing code need no null check.
RectTransform& Graphic::rectTransform() {
  if (!rect_) {
    rect_ = gameObject().GetComponent<RectTransform>();
    if (!rect_) {
      log::Warning("ui: '{}' has a graphic but no rect transform; adding one", gameObject().name());
      rect_ = &gameObject().AddComponent<RectTransform>();
    }
  }
  return *rect_;
}

bool Graphic::Raycast(Vector2 screen) { return rectTransform().ContainsScreenPoint(screen); }

} // namespace qb::ui
