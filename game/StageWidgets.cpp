// The stage views' shared building blocks.
#include "game/StageWidgets.h"

#include "engine/ui/Theme.h"
#include "engine/ui/UiPainter.h"

namespace qb::StageWidgets {

// Builds a time bar from two panels of equal size, a sunken track and a coloured fill centred on
// it, and returns the fill so that the caller can run it down.
ui::Image& TimeBar(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size, Color color) {
  ui::Image& track =
      ui::UiFactory::CreatePanel(parent, name, ui::theme::kSurfaceSunken, size.y / 2, anchor, position, size);
  ui::Image& fill = ui::UiFactory::CreatePanel(track.gameObject(), "Fill", color, size.y / 2, {0.5f, 0.5f}, {}, size);
  fill.type = ui::Image::Type::Filled;
  fill.fillMethod = ui::FillMethod::Horizontal;
  // The fill is only a display and takes no part in hit tests.
  fill.raycastTarget = false;
  return fill;
}

} // namespace qb::StageWidgets
