// Rounded-rectangle buttons.
#include "lobby/PanelButton.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace qb {

ui::Button& PanelButton(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                        Vector2 position, Vector2 size) {
  ui::Image& image = ui::UiFactory::CreatePanel(parent, std::move(name), color, radius, anchor, position, size);
  auto& button = image.gameObject().AddComponent<ui::Button>();
  // The button is pointed at the panel's image, so the graphic it works on is the rounded
  // rectangle itself.
  button.targetGraphic = Handle<ui::Graphic>(&image);
  return button;
}

ui::Button& Backdrop(GameObject& parent, std::string name, Color color) {
  ui::Button& button = PanelButton(parent, std::move(name), color, 0, {0.5f, 0.5f}, {}, {});
  // Backdrop passes zero position and size because Stretch then fits the rectangle to its parent,
  // so the parent must be the area to cover.
  ui::UiFactory::Rect(button.gameObject()).Stretch();
  return button;
}

} // namespace qb
