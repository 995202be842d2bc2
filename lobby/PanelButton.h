// A pressable rounded rectangle (a card or a full-screen backdrop), as opposed to the theme's pill buttons.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"

#include <string>

namespace qb {

ui::Button& PanelButton(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                        Vector2 position, Vector2 size);
// A backdrop over the whole canvas that catches every touch below a dialog.
ui::Button& Backdrop(GameObject& parent, std::string name, Color color);

} // namespace qb
