/*
 * Moves a banner along x from -1000 through 0 to 1000, keeping its y. Switching the banner on and
 * restoring the alpha that the way out leaves at 0 are up to the caller. Stopping works by target,
 * so it reaches the tweens of both directions.
 */
#include "shell/BannerSlide.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"

namespace qb {

namespace {
constexpr float kOffstage = 1000;
} // namespace

void StopBannerTweens(GameObject& banner, ui::CanvasGroup* group, bool complete) {
  tween::KillTweensOf(&ui::UiFactory::Rect(banner), complete);
  if (group) tween::KillTweensOf(group, complete);
}

void SlideBannerIn(GameObject& banner) {
  ui::RectTransform& rect = ui::UiFactory::Rect(banner);
  rect.SetAnchoredPosition({-kOffstage, rect.anchoredPosition().y});
  ui::DOAnchorPosX(rect, 0, 0.5f, Ease::OutBounce);
}

void SlideBannerOut(GameObject& banner, ui::CanvasGroup* group, float fadeDelay) {
  // Runs beside the slide: a `fadeDelay` of 0.25 ends both at 0.5 s, while a longer one is cut off
  // when the slide switches the banner off.
  if (group) ui::DOFade(*group, 0, 0.25f).SetDelay(fadeDelay);
  Handle<GameObject> self(&banner);
  ui::DOAnchorPosX(ui::UiFactory::Rect(banner), kOffstage, 0.5f, Ease::InFlash).OnComplete([self] {
    if (GameObject* object = self.Get()) object->SetActive(false);
  });
}

} // namespace qb
