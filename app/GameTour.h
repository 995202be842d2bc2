// The development tour (`quibbo --tour`): walks through the shell's moving parts on the game scene at a readable
// pace, using only their public calls, and leaves the game at the start menu.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/OutResult.h"

namespace qb {
class Scene;
}

namespace qb::app {

class GameTour : public Component {
public:
  // Game seconds from the start menu's being ready to the moment its dialog is raised; the dialog stays up for kDialogSeconds
  // (its mask is fully dimmed DialogMasks::kFadeInSeconds after it is raised).
  static constexpr double kStartMenuSeconds = 1.5;
  static constexpr double kMenuSeconds = 2.0;
  static constexpr double kDialogAt = kStartMenuSeconds + kMenuSeconds;
  static constexpr double kDialogSeconds = 3.5;
  static constexpr double kCircleSeconds = 2.5;
  static constexpr double kToastSeconds = 3.0;

  Handle<UIViewTransitionManager> manager;
  Handle<ErrorDialog> dialog;
  Handle<ConnectionCircle> circle;
  Handle<GameStateController> controller;
  // The player's answer to the tour's dialog (the tour answers 重试 itself when nobody does).
  OutResult answer;

  // The tour has walked its last step.
  bool Finished() const { return finished_; }

  // Adds the tour to a scene built by GameScene::Build, wired to its view manager, dialog and busy circle; nullptr
  // (logged) when the scene lacks them.
  static GameTour* AddTo(Scene& scene);

protected:
  void Start() override;

private:
  Routine Run();

  bool finished_ = false;
};

} // namespace qb::app
