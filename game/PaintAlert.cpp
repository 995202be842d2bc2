// The drawing stage's start banner.
#include "game/PaintAlert.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/StageClock.h"
#include "room/NetworkManager.h"

#include <fmt/format.h>

#include <algorithm>

namespace qb {

namespace {

constexpr float kOffstage = 1000;

void StopAnimations(GameObject& object, ui::CanvasGroup* group, bool complete) {
  tween::KillTweensOf(&ui::UiFactory::Rect(object), complete);
  if (group) tween::KillTweensOf(group, complete);
}

} // namespace

void PaintAlert::Show(int round, const std::string& question, std::int64_t startUTC, float seconds) {
  if (ui::Label* label = roundText.Get()) label->SetText(fmt::format("第 {} 轮", round));
  if (ui::Label* label = questionText.Get()) label->SetText(ui::EscapeRichText(question));
  if (!IsRunning()) {
    StopAnimations(gameObject(), canvasGroup.Get(), true);
    gameObject().SetActive(true);
    SetMaskOn(true);
    ui::RectTransform& rect = ui::UiFactory::Rect(gameObject());
    rect.SetAnchoredPosition({-kOffstage, rect.anchoredPosition().y});
    ui::DOAnchorPosX(rect, 0, 0.5f, Ease::OutBounce);
    if (ui::CanvasGroup* group = canvasGroup.Get()) ui::DOFade(*group, 1, 0.1f);
  }
  startServerUTC = startUTC;
  duration = seconds;
  RefreshTime();
}

void PaintAlert::Hide() {
  if (IsRunning()) duration = 0;
}

bool PaintAlert::RefreshTime() {
  if (!startServerUTC) return true;
  const float remaining = StageClock::Remaining(*startServerUTC, duration);
  if (ui::Image* bar = progressBar.Get()) bar->fillAmount = StageClock::RemainingFraction(remaining, duration);
  return remaining <= 0;
}

void PaintAlert::Update() {
  if (IsRunning() && RefreshTime()) Leave();
}

void PaintAlert::Leave() {
  SetMaskOn(false);
  startServerUTC.reset();
  duration = 0;
  StopAnimations(gameObject(), canvasGroup.Get(), false);
  if (ui::CanvasGroup* group = canvasGroup.Get()) ui::DOFade(*group, 0, 0.25f).SetDelay(0.2f);
  Handle<GameObject> self(&gameObject());
  ui::DOAnchorPosX(ui::UiFactory::Rect(gameObject()), kOffstage, 0.5f, Ease::InFlash).OnComplete([self] {
    if (GameObject* object = self.Get()) object->SetActive(false);
  });
}

void PaintAlert::SetMaskOn(bool on) {
  if (on == maskOn_) return;
  maskOn_ = on;
  DialogMasks* dim = mask.Get();
  if (!dim) return;
  if (on) {
    dim->RequireMask(&gameObject());
  } else {
    dim->ReleaseMask(&gameObject());
  }
}

void PaintAlert::OnEnable() { SetMaskOn(true); }

void PaintAlert::OnDisable() {
  startServerUTC.reset();
  duration = 0;
  SetMaskOn(false);
}

} // namespace qb
