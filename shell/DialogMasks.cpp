// The shared dim mask: its request count, fades and placement under the topmost dialog.
#include "shell/DialogMasks.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"

#include <algorithm>

namespace qb {

void DialogMasks::RequireMask(GameObject* beforeTransform) {
  if (counter.Require()) {
    if (ui::Image* dim = image.Get()) {
      dim->color = Color::Clear();
      // Stops a running fade-out before its completion can disable the image.
      tween::KillTweensOf(dim);
      ui::DOFade(*dim, kShownAlpha, kFadeInSeconds);
      dim->SetEnabled(true);
    }
  }
  if (beforeTransform) {
    siblingIndices.emplace_back(beforeTransform);
    PlaceMask();
  }
}

void DialogMasks::ReleaseMask(GameObject* beforeTransform) {
  if (counter.Release()) {
    if (ui::Image* dim = image.Get()) {
      tween::KillTweensOf(dim);
      Handle<ui::Image> target = image;
      ui::DOFade(*dim, 0, kFadeOutSeconds).OnComplete([target] {
        if (ui::Image* faded = target.Get()) faded->SetEnabled(false);
      });
    }
  }
  if (beforeTransform) {
    auto found = std::find(siblingIndices.begin(), siblingIndices.end(), Handle<GameObject>(beforeTransform));
    if (found != siblingIndices.end()) siblingIndices.erase(found);
    PlaceMask();
  }
}

OverlayToken DialogMasks::AcquireMask(GameObject* beforeTransform) {
  RequireMask(beforeTransform);
  Handle<DialogMasks> self(this);
  Handle<GameObject> before(beforeTransform);
  const bool withTransform = beforeTransform != nullptr;
  return OverlayToken([self, before, withTransform] {
    DialogMasks* masks = self.Get();
    if (!masks) return;
    // A dialog destroyed before its release still counts its release; its entry is dropped when the mask is placed.
    if (withTransform && before) masks->ReleaseMask(before.Get());
    else masks->ReleaseMask();
  });
}

int DialogMasks::GetMaxSibling() {
  int top = -1;
  for (std::size_t i = 0; i < siblingIndices.size();) {
    GameObject* dialog = siblingIndices[i].Get();
    if (!dialog) {
      siblingIndices.erase(siblingIndices.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    top = std::max(top, dialog->GetSiblingIndex());
    ++i;
  }
  if (top < 0) return 0;
  // Setting a sibling index takes the mask out first: from above the dialog it lands on the dialog's index and
  // pushes the dialog up by one; from below it lands one under it.
  ui::Image* dim = image.Get();
  const int mask = dim ? dim->gameObject().GetSiblingIndex() : 0;
  return std::max(0, mask < top ? top - 1 : top);
}

void DialogMasks::PlaceMask() {
  const int index = GetMaxSibling();
  if (ui::Image* dim = image.Get()) dim->gameObject().SetSiblingIndex(index);
}

DialogMasks& DialogMasks::Build(GameObject& canvas) {
  GameObject& object = ui::UiFactory::CreateStretched(canvas, "DialogMask");
  auto& dim = object.AddComponent<ui::Image>();
  dim.color = Color::Clear();
  dim.SetEnabled(false); // blocks touches to what lies below while shown
  auto& masks = object.AddComponent<DialogMasks>();
  masks.image = &dim;
  return masks;
}

} // namespace qb
