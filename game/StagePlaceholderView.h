// A stage view that is not built yet: it fades like every stage view and shows the name of the stage it was handed.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "game/GameState.h"
#include "shell/FadeableView.h"

#include <string_view>

namespace qb {

class StagePlaceholderView : public FadeableView {
public:
  Handle<ui::Label> stageText;

  Routine OnAboutToFadeInt(const GameStateJson& state) override;
  Routine OnMyStateChanged(const GameStateJson& state) override;

  static std::string_view StageName(GameState stage);

private:
  void Show(GameState stage);
};

} // namespace qb
