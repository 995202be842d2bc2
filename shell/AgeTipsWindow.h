// The age-appropriateness tips: a card that bounces in from the right over the dim mask and leaves to the left.
// Opened from the start menu; the view manager hides it whenever a stage view is shown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "shell/DialogMasks.h"

#include <vector>

namespace qb {

class AgeTipsWindow : public Component {
public:
  static constexpr float kOffscreenX = 1500;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kSlideSeconds = 0.25f;

  Handle<DialogMasks> mask;
  Handle<ui::RectTransform> thisRectTransform;
  Handle<ui::CanvasGroup> canvasGroup;
  bool isDisabling = false; // a hide is running (it has released the mask already)

  // The window over the canvas (the text from the first-run asset), hidden.
  static AgeTipsWindow& Build(GameObject& canvas, DialogMasks& mask);

  // Slides in from x 1500 while fading in; nothing when it is open already.
  void Show();
  // Releases the mask, fades out and slides to x -1500, then deactivates; nothing when it is closed or closing.
  void Hide();

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  void StopTweens();
  std::vector<Connection> links_;
};

} // namespace qb
