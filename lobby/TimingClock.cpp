/*
 * Counts down from a start time in UTC ticks and a duration, and closes its banner when nothing is
 * left. Show stores both values and slides the card in, and Update then has RefreshTime work out
 * the remaining time afresh each frame, so a slow frame does not delay the end. `startUTC` is the
 * switch between running and idle: Show sets it, and both expiry and OnDisable clear it.
 */
#include "lobby/TimingClock.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/StageClock.h"
#include "shell/BannerSlide.h"

#include <fmt/format.h>

namespace qb {

// `mask` is not set here. OnEnable asks for the dim only if the handle has been assigned by the
// time the banner is activated.
TimingClock& TimingClock::Build(GameObject& parent, float y) {
  ui::Image& card = ui::UiFactory::CreatePanel(parent, "TimingClock", ui::theme::kInk, ui::theme::kRadiusLarge, {0.5f, 0.5f},
                                               {0, y}, {860, 300});
  card.color.a = 0.92f;
  GameObject& object = card.gameObject();
  TimingClock& clock = object.AddComponent<TimingClock>();
  clock.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  GameObject& message = ui::UiFactory::CreateObject(object, "Message", {0.5f, 0.5f}, {0, 70}, {800, 90});
  clock.messageText = &ui::UiFactory::CreateLabel(message, "Text", "", ui::theme::kFontHeading, ui::theme::kInkOnPrimary);
  GameObject& timing = ui::UiFactory::CreateObject(object, "Timing", {0.5f, 0.5f}, {0, -50}, {300, 130});
  ui::Label& seconds = ui::UiFactory::CreateLabel(timing, "Text", "", ui::theme::kFontTitle * 1.5f, ui::theme::kInkOnPrimary);
  seconds.SetFontWeight(FontWeight::Bold);
  clock.timingText = &seconds;
  object.SetActive(false);
  return clock;
}

void TimingClock::Show(std::string usage, std::string_view message, std::int64_t start, float seconds) {
  timingUsage = std::move(usage);
  // A banner that is sliding out no longer counts as running, so its tweens are stopped before it
  // is slid in again. A running one skips this block and just gets new values.
  if (!IsRunning()) {
    StopBannerTweens(gameObject(), canvasGroup.Get(), true);
    gameObject().SetActive(true);
    SlideBannerIn(gameObject());
    if (ui::CanvasGroup* group = canvasGroup.Get()) {
      group->alpha = 0;
      ui::DOFade(*group, 1, 0.25f);
    }
  }
  if (ui::Label* label = messageText.Get()) label->SetText(message);
  startUTC = start;
  duration = seconds;
  RefreshTime(true);
}

bool TimingClock::RefreshTime(bool force) {
  if (!startUTC) return true;
  const float remaining = StageClock::Remaining(*startUTC, duration);
  if (ui::Label* label = timingText.Get()) {
    // The number is rounded, so with 0.4 s left it reads "0" while the method still answers false.
    const std::string text = fmt::format("{}", static_cast<int>(StageClock::RoundHalfEven(remaining)));
    if (force || text != label->text()) {
      label->SetText(text);
      ui::RectTransform& rect = ui::UiFactory::Rect(label->gameObject());
      // The previous jump is ended before `at` is read, because `at` is where the new jump lands.
      tween::KillTweensOf(&rect, true);
      const Vector2 at = rect.anchoredPosition();
      tween::Jump(
          &rect, [&rect] { const Vector2 p = rect.anchoredPosition(); return Vector3{p.x, p.y, 0}; },
          [&rect](Vector3 p) { rect.SetAnchoredPosition({p.x, p.y}); }, Vector3{at.x, at.y, 0}, 10, 1, 0.25f);
    }
  }
  return remaining <= 0;
}

void TimingClock::Update() {
  if (!IsRunning() || !RefreshTime(false)) return;
  // Clearing the state first makes the next Update return early, so the slide-out is started once.
  timingUsage.clear();
  startUTC.reset();
  StopBannerTweens(gameObject(), canvasGroup.Get(), false);
  SlideBannerOut(gameObject(), canvasGroup.Get(), 0);
}

void TimingClock::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
}

void TimingClock::OnDisable() {
  StopBannerTweens(gameObject(), canvasGroup.Get(), true);
  if (ui::Label* label = timingText.Get()) tween::KillTweensOf(&ui::UiFactory::Rect(label->gameObject()), true);
  maskToken_.Release();
  timingUsage.clear();
  startUTC.reset();
}

} // namespace qb
