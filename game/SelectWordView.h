// The word choice of the Choosing stage: the server's candidate words on buttons, a countdown ring, and the
// choice sent once ("CW" with the button's index, after the WordChosen flag). No choice is made for the player
// when the time runs out.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/RoundWaitingView.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class PaintView;

class SelectWordView : public FadeableView {
public:
  PaintView* paintView = nullptr; // the container, which owns this panel
  Handle<DialogMasks> mask;
  Handle<RoundWaitingView> waitingView;
  Handle<ui::Image> circle;
  Handle<ui::Label> timerText;
  std::vector<Handle<ui::Button>> buttons;
  std::vector<Handle<ui::Label>> buttonText;
  std::int64_t createTime = 0; // stage start, UTC ticks
  float totalDuration = 0;     // seconds
  bool haveChosen = false;

  Routine Show(std::vector<std::string> selections, std::int64_t createTimeUTC, float duration);
  Routine Hide();
  void UpdateTimer(bool forceUpdate);
  // The action of candidate button `index` (0-based): the first accepted tap of a stage sends the choice.
  void OnChooseClicked(int index);

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  OverlayToken maskToken_;
  std::string shownSeconds_;
};

} // namespace qb
