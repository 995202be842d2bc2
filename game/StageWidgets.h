// Small building blocks shared by the layouts of the stage views: a stage view's object with its fading group, and
// a time bar that runs down from full width.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace qb::StageWidgets {

// The width of the cards of the replay, rating, choice and ranking views: the screen less a large margin each side.
inline constexpr float kCardWidth = 1080 - 2 * ui::theme::kSpaceLarge;

// A stretched object under `parent` carrying the view and its fading group, inactive.
template <class View> View& CreateView(GameObject& parent, const char* name, ui::EventSystem& input) {
  GameObject& object = ui::UiFactory::CreateStretched(parent, name);
  View& view = object.AddComponent<View>();
  view.eventSystem = &input;
  view.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  object.SetActive(false);
  return view;
}

// A rounded track with a horizontally filled bar over it; the bar is returned (its fillAmount shows the time left).
ui::Image& TimeBar(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size, Color color);

} // namespace qb::StageWidgets
