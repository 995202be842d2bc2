// The single dim image behind every open dialog, shown while at least one request for it is outstanding. Dialogs
// that ask with their own object have the mask placed just below the topmost of them.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "shell/OverlayCounter.h"
#include "shell/OverlayToken.h"

#include <vector>

namespace qb {

class DialogMasks : public Component {
public:
  static constexpr float kShownAlpha = 0.8f;
  static constexpr float kFadeInSeconds = 1.0f;
  static constexpr float kFadeOutSeconds = 0.5f;

  Handle<ui::Image> image; // the full-screen dim image
  OverlayCounter counter;
  // The dialogs that asked with their own object (one entry per request).
  std::vector<Handle<GameObject>> siblingIndices;

  // A full-screen dim image over the canvas, hidden, with its DialogMasks.
  static DialogMasks& Build(GameObject& canvas);

  // Counts a request; the first fades the mask in to 0.8 over 1 s. With `beforeTransform`, the mask moves just below
  // the topmost dialog that asked with its object.
  void RequireMask(GameObject* beforeTransform = nullptr);
  // Counts a release (nothing when none is outstanding); the last fades the mask out over 0.5 s and then disables
  // it. With `beforeTransform`, drops one entry of it and places the mask again.
  void ReleaseMask(GameObject* beforeTransform = nullptr);
  // RequireMask, with a token that releases the request once when it is released or destroyed.
  [[nodiscard]] OverlayToken AcquireMask(GameObject* beforeTransform = nullptr);

  // The sibling index that puts the mask immediately below the topmost listed dialog (0 when none is listed);
  // drops entries whose object no longer exists. Never below 0.
  int GetMaxSibling();

private:
  void PlaceMask();
};

} // namespace qb
