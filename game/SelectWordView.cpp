// The word choice panel.
#include "game/SelectWordView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "game/RoundSends.h"
#include "game/StageClock.h"
#include "room/PlayerChooseWord.h"

#include <fmt/format.h>

#include <algorithm>

namespace qb {

// Runs one word choice, from the candidate labels and the countdown to the message that reports
// the chosen index. Show has to run for each new stage: it clears haveChosen, without which
// OnChooseClicked ignores taps, and stores the start and length from which Update redraws the
// countdown. The mask is held from OnEnable to OnDisable.
Routine SelectWordView::Show(std::vector<std::string> selections, std::int64_t createTimeUTC, float duration) {
  haveChosen = false;
  createTime = createTimeUTC;
  totalDuration = duration;
  UpdateTimer(true);
  // The shorter list bounds the loop; labels beyond the number of words keep their earlier text.
  const std::size_t n = std::min(selections.size(), buttonText.size());
  for (std::size_t i = 0; i < n; ++i)
    if (ui::Label* label = buttonText[i].Get()) label->SetText(selections[i]);
  if (!isFadingIn) {
    Routine fade = FadeIn(0, 0.25f, true);
    co_await std::move(fade);
  }
}

Routine SelectWordView::Hide() {
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Hide();
  if (gameObject().activeInHierarchy() && !isFadingOut) {
    Routine fade = FadeOut(0, 0.25f, true);
    co_await std::move(fade);
  }
}

void SelectWordView::UpdateTimer(bool forceUpdate) {
  const float remaining = StageClock::Remaining(createTime, totalDuration);
  if (ui::Image* ring = circle.Get()) ring->fillAmount = StageClock::RemainingFraction(remaining, totalDuration);
  std::string seconds = fmt::format("{}", static_cast<int>(StageClock::RoundHalfEven(remaining)));
  // The ring moves on every call, the label only when the rounded second changes: 12.4 and 11.6
  // both show 12.
  if (!forceUpdate && seconds == shownSeconds_) return;
  shownSeconds_ = std::move(seconds);
  if (ui::Label* label = timerText.Get()) label->SetText(shownSeconds_);
}

void SelectWordView::OnChooseClicked(int index) {
  if (haveChosen) return;
  // Set before anything is sent, so a second tap, on this or another button, returns above.
  haveChosen = true;
  if (!RoundSends::AmIInRoom()) {
    log::Warning("Word choice {} not sent: the local player is not in the room", index);
    return;
  }
  RoundSends::SetMyFlag(UserSharedBooleanType::WordChosen);
  RoundSends::SendGameCommand(NetworkCommand::PlayerChooseWord::GetV3(index));
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Show(UserSharedBooleanType::WordChosen);
}

void SelectWordView::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
}

void SelectWordView::OnDisable() { maskToken_.Release(); }

void SelectWordView::Update() { UpdateTimer(false); }

} // namespace qb
