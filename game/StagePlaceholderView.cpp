// Placeholder stage views: the stage's name in place of the view.
#include "game/StagePlaceholderView.h"

#include "game/GameStateJson.h"

namespace qb {

// Shows the name of a game stage in a label where a stage view would be. Both stage hooks take the
// stage from the record and go through Show to StageName, and they finish without waiting for
// anything.
std::string_view StagePlaceholderView::StageName(GameState stage) {
  switch (stage) {
  case GameState::Prepare: return "Prepare";
  case GameState::PrepareTick: return "PrepareTick";
  case GameState::Choosing: return "Choosing";
  case GameState::Painting: return "Painting";
  case GameState::Answering: return "Answering";
  case GameState::Rewinding: return "Rewinding";
  case GameState::Rating: return "Rating";
  case GameState::OwnerRating: return "OwnerRating";
  case GameState::OwnerRatingConfirm: return "OwnerRatingConfirm";
  case GameState::Final: return "Final";
  }
  // Reached by a value outside the listed stages, such as one cast from an unknown number.
  return "?";
}

void StagePlaceholderView::Show(GameState stage) {
  if (ui::Label* label = stageText.Get()) label->SetText(StageName(stage));
}

Routine StagePlaceholderView::OnAboutToFadeInt(const GameStateJson& state) {
  Show(state.Stage);
  // Nothing is awaited here; the co_return is what makes this function a coroutine.
  co_return;
}

Routine StagePlaceholderView::OnMyStateChanged(const GameStateJson& state) {
  Show(state.Stage);
  co_return;
}

} // namespace qb
