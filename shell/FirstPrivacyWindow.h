// The first-run privacy consent: the consent text with its two links over the dim mask, "同意" and "不同意". The
// start-up fades it in and waits for the yes; the no closes the game.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <vector>

namespace qb {

class FirstPrivacyWindow : public FadeableView {
public:
  Handle<DialogMasks> mask;
  bool confirmClicked = false;
  Handle<ui::Label> text;

  // The window over the canvas (the texts from the first-run asset), hidden.
  static FirstPrivacyWindow& Build(GameObject& canvas, DialogMasks& mask, ui::EventSystem& input);

  void OnYesClicked() { confirmClicked = true; }
  void OnNoClicked();

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  OverlayToken maskToken_;
  std::vector<Connection> links_;
};

} // namespace qb
