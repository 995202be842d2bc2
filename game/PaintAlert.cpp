// The drawing stage's start banner.
#include "game/PaintAlert.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/StageClock.h"
#include "shell/BannerSlide.h"
#include "room/NetworkManager.h"

#include <fmt/format.h>

#include <algorithm>

namespace qb {

// Runs a timed banner: Show fills the labels and stores start time and duration, Update refreshes
// the bar, and Leave slides the banner out once no time remains. A set startServerUTC is what
// counts as running, so Hide only zeroes the duration and leaves the ending to the next Update.
void PaintAlert::Show(int round, const std::string& question, std::int64_t startUTC, float seconds) {
  if (ui::Label* label = roundText.Get()) label->SetText(fmt::format("第 {} 轮", round));
  if (ui::Label* label = questionText.Get()) label->SetText(ui::EscapeRichText(question));
  if (!IsRunning()) {
    StopBannerTweens(gameObject(), canvasGroup.Get(), true);
    gameObject().SetActive(true);
    SetMaskOn(true);
    SlideBannerIn(gameObject());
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
  // Cleared before the slide-out so that Update does not enter Leave again, and a Show during the
  // slide takes the full opening path.
  startServerUTC.reset();
  duration = 0;
  StopBannerTweens(gameObject(), canvasGroup.Get(), false);
  SlideBannerOut(gameObject(), canvasGroup.Get(), 0.2f);
}

void PaintAlert::SetMaskOn(bool on) {
  // Show and OnEnable can both ask for the mask on one opening; the Holds check keeps the first
  // request instead of acquiring a second.
  if (!on) maskToken_.Release();
  else if (DialogMasks* dim = mask.Get(); dim && !maskToken_.Holds()) maskToken_ = dim->AcquireMask(&gameObject());
}

void PaintAlert::OnEnable() { SetMaskOn(true); }

void PaintAlert::OnDisable() {
  startServerUTC.reset();
  duration = 0;
  SetMaskOn(false);
}

} // namespace qb
