// The headless demo's player at start-up (`quibbo --headless N --accept-first-run`, which scripts/run passes when
// it has no display): a player who agrees, answering the first-run consent with "同意" and confirming the start-up
// notice through the windows' own handlers, once each window is fully shown. Nothing else is answered: a rejoin
// offer or a closing dialog stays on screen. Never part of a windowed run.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "shell/BroadcastWindow.h"
#include "shell/FirstPrivacyWindow.h"

namespace qb {
class Scene;
}

namespace qb::app {

class StartUpAnswers : public Component {
public:
  Handle<FirstPrivacyWindow> consent;
  Handle<BroadcastWindow> notice;

  // Adds the answers to a scene built by GameScene::Build; nullptr (logged) when it has neither window.
  static StartUpAnswers* AddTo(Scene& scene);

protected:
  void Update() override;
};

} // namespace qb::app
