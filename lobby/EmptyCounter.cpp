/*
 * Shows the room's idle countdown as a text and a bar, choosing the wording by readiness,
 * ownership and player count. Update reads the timers from the input handler each frame; the text
 * is redrawn at a limited rate through Show, which also sets the target that the bar glides
 * towards. A private room bypasses the timers with a fixed text and a full bar.
 */
#include "lobby/EmptyCounter.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SmoothDamp.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/StageClock.h"
#include "lobby/EmptyInputHandler.h"
#include "room/NetworkManager.h"

#include <algorithm>
#include <memory>

namespace qb {

using namespace qb::ui;

namespace {

constexpr float kFontSize = 24;

// `text` with "{0}" replaced by `seconds` (scene texts are plain text, so no other placeholder is read).
std::string WithSeconds(const std::string& text, int seconds) {
  std::string out = text;
  const std::string value = std::to_string(seconds);
  // The search goes on behind the inserted number, so each placeholder is replaced once and the
  // loop ends.
  for (std::size_t at = out.find("{0}"); at != std::string::npos; at = out.find("{0}", at + value.size()))
    out.replace(at, 3, value);
  return out;
}

// Negative times show as 0. Exact halves go to the even neighbour: 2.5 shows 2 and 3.5 shows 4.
int ShownSeconds(float seconds) { return static_cast<int>(StageClock::RoundHalfEven(std::max(seconds, 0.0f))); }

} // namespace

EmptyCounter& EmptyCounter::Build(GameObject& parent, Vector2 position, Vector2 size) {
  ui::Image& card = UiFactory::CreatePanel(parent, "EmptyCounter", theme::kSurface, theme::kRadius, {0.5f, 1}, position,
                                           size);
  card.raycastTarget = false;
  GameObject& object = card.gameObject();
  EmptyCounter& counter = object.AddComponent<EmptyCounter>();
  counter.canvasGroup = &object.AddComponent<CanvasGroup>();
  GameObject& text = UiFactory::CreateObject(object, "Text", {0.5f, 0.5f}, {0, 8}, {size.x - 2 * theme::kSpace, size.y - 24});
  Label& label = UiFactory::CreateLabel(text, "Text", "", kFontSize, theme::kInkMuted);
  label.SetRichText(true);
  counter.timingText = &label;
  ui::Image& track = UiFactory::CreatePanel(object, "Track", theme::kSurfaceSunken, 4, {0.5f, 0}, {0, 10},
                                            {size.x - 2 * theme::kSpace, 8});
  track.raycastTarget = false;
  // The fill grows from the track's left end.
  ui::Image& fill = UiFactory::CreatePanel(track.gameObject(), "Fill", theme::kAccent, 4, {0, 0.5f}, {0, 0},
                                           {size.x - 2 * theme::kSpace, 8});
  fill.raycastTarget = false;
  // With the pivot on the left edge, a change of width moves only the right end.
  UiFactory::Rect(fill.gameObject()).SetPivot({0, 0.5f});
  counter.timingSlider = &fill;
  counter.barWidth = size.x - 2 * theme::kSpace;
  return counter;
}

void EmptyCounter::OnEnable() {
  // No shown second is negative, so the first timed Update after enabling always redraws the text.
  prevTime = -1;
  updateTimer = 0;
}

void EmptyCounter::SetFill(ui::Image& slider, float amount) const {
  // The unclamped amount is kept because Update reads it back as the starting point of the next
  // smoothing step; only the width is clamped.
  slider.fillAmount = amount;
  RectTransform& rect = UiFactory::Rect(slider.gameObject());
  rect.SetSizeDelta({barWidth * std::clamp(amount, 0.0f, 1.0f), rect.sizeDelta().y});
}

void EmptyCounter::Show(const std::string& text, float fill) {
  if (Label* label = timingText.Get()) label->SetText(text);
  targetSliderFillAmount = fill;
}

void EmptyCounter::Update() {
  const float dt = Engine::Current().Time().unscaledDeltaTime;
  updateTimer += dt;
  ui::Image* slider = timingSlider.Get();
  CanvasGroup* group = canvasGroup.Get();
  std::shared_ptr<RoomRecord> room;
  const bool inRoom = NetworkManager::TryGetCurrentRoom(room);
  if (inRoom && EmptyInputHandler::IsPrivateRoom(*room)) {
    targetSliderFillAmount = 1;
    if (slider) SetFill(*slider, 1);
    if (group) group->alpha = 1;
    if (Label* label = timingText.Get()) label->SetText(textPrivateRoom);
    return;
  }
  if (slider)
    SetFill(*slider, SmoothDamp(slider->fillAmount, targetSliderFillAmount, sliderFillAmountVelocity, kSmoothTime, dt));
  const EmptyInputHandler* handler = emptyHandler.Get();
  if (group) group->alpha = handler ? 1.0f : 0.0f;
  if (!handler) return;

  const auto [elapsed, limit] = handler->GetTimer();
  const float left = limit - elapsed;
  const int seconds = ShownSeconds(left);
  // A new second redraws at once. The interval covers the rest, such as a change of owner or
  // player count within the same second.
  if (seconds == prevTime && updateTimer < kRedrawInterval) return;
  prevTime = seconds;
  updateTimer = 0;

  const bool owner = NetworkManager::AmIOwner();
  const int players = inRoom ? static_cast<int>(room->playerList.size()) : 0;
  if (!handler->IsReady()) {
    // An owner still short of players gets a text without a number and a full bar.
    if (owner && players < EmptyInputHandler::kMinPlayers) return Show(textNotReadyNotTiming, 1);
    // With a limit of 30 and 12 elapsed, 18 seconds are shown and the bar aims at 0.6. A limit of
    // 0 gives an empty bar without dividing.
    return Show(WithSeconds(owner ? textNotReadyAsOwner : textNotReady, seconds),
                limit > 0 ? std::clamp(left / limit, 0.0f, 1.0f) : 0.0f);
  }
  // With enough players and this player ready, the others wait for the owner, so the owner's
  // remaining time is shown until it falls to kOwnerLostAt; from there the text carries no number.
  if (players >= EmptyInputHandler::kMinPlayers && !owner && !NetworkManager::IsOwnerReady()) {
    const float ownerLeft = handler->GetOwnerTimer(false).first;
    if (ownerLeft <= kOwnerLostAt) return Show(textReadyWatchingOwnerServer, 1);
    return Show(WithSeconds(textReadyWatchingOwner, ShownSeconds(ownerLeft)), 1);
  }
  Show(textReady, 1);
}

} // namespace qb
