// A panel group: its alpha multiplies the alpha of everything under it; `interactable` off makes the controls
// under it ignore input; `blocksRaycasts` off lets pointers pass through its subtree to what lies below.
#pragma once

#include "engine/core/Component.h"

namespace qb::ui {

class CanvasGroup : public Component {
public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

} // namespace qb::ui
