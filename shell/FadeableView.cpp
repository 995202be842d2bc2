// The base fades of every view.
#include "shell/FadeableView.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTweens.h"
#include "shell/SoundController.h"

namespace qb {

// Plays the slide and fade that show or hide a view, and supplies empty state hooks for views that
// need none. Both fades start the alpha tween without waiting for it and wait only for the slide,
// the longer of the two. Each holds a handle to its own view across that wait, because members may
// be touched afterwards only while the view still exists.
Routine FadeableView::FadeOut(float /*delay*/, float duration, bool disableEventSystem) {
  Handle<FadeableView> self(this);
  isFadingOut = true;
  if (disableEventSystem && eventSystem) eventSystem->SetEnabled(false);
  SoundController::PlaySound(SoundController::SoundType::WindowHide);
  if (ui::CanvasGroup* group = canvasGroup.Get()) ui::DOFade(*group, 0, 0.75f * duration);
  gameObject().SetLocalPosition({0, 0, 0});
  co_await ui::DOLocalMoveY(gameObject(), kSlideDistance, duration, Ease::InFlash);
  // The move ends early when the view is destroyed; then there is nothing left to deactivate.
  if (!self) co_return;
  isFadingOut = false;
  gameObject().SetActive(false);
}

Routine FadeableView::FadeIn(float /*delay*/, float duration, bool restoreEventSystem) {
  Handle<FadeableView> self(this);
  isFadingIn = true;
  SoundController::PlaySound(SoundController::SoundType::WindowShow);
  ui::CanvasGroup* group = canvasGroup.Get();
  GameObject& groupObject = group ? group->gameObject() : gameObject();
  // Position and alpha are set before activation, so the view does not become active at its old
  // place or at full alpha.
  groupObject.SetLocalPosition({0, -kSlideDistance, 0});
  if (group) group->alpha = 0;
  gameObject().SetActive(true);
  // With a duration of 0.25 s the alpha reaches 1 after 0.0375 s, so the view is opaque for most
  // of the slide.
  if (group) ui::DOFade(*group, 1, 0.15f * duration);
  co_await ui::DOLocalMoveY(gameObject(), 0, duration, Ease::OutSine);
  if (!self) co_return;
  if (restoreEventSystem && eventSystem) eventSystem->SetEnabled(true);
  isFadingIn = false;
}

Routine FadeableView::OnAboutToFadeInt(const GameStateJson& /*state*/) { co_return; }

Routine FadeableView::OnMyStateChanged(const GameStateJson& /*state*/) { co_return; }

} // namespace qb
