// The frame the word workshop's pages share: a card with a title and a back button, a list under it and the
// notice of an empty list.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::workshop {

inline constexpr Vector2 kCardSize{1000, 1600};

// A pressable rounded rectangle; with radius 0 and stretched, a backdrop that catches every touch below.
ui::Button& PanelButton(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                        Vector2 position, Vector2 size);
// A page card under `parent` (hidden): its title and its back button (top left).
struct Card {
  GameObject& object;
  ui::Label& title;
  ui::Button& back;
};
Card PageCard(GameObject& parent, std::string name, std::string_view title);
// A recycling list on `card` whose data source is `source`; `top` is the distance of its top edge from the card's.
ui::RecyclingListView& List(GameObject& card, float top, float height, ui::RecyclingListDataSource& source);
// The notice shown over an empty list (hidden).
GameObject& NonData(GameObject& card, std::string_view text, float top);

} // namespace qb::workshop
