// The in-app user agreement: a scrolled text over the dim mask with a back button. Opened from the start menu.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/ScrollRect.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"

#include <vector>

namespace qb {

class AgreementWindows : public FadeableView {
public:
  Handle<DialogMasks> mask;
  Handle<ui::ScrollRect> scrollRect;

  // The window over the canvas (the text from the first-run asset), hidden.
  static AgreementWindows& Build(GameObject& canvas, DialogMasks& mask);

  // Activates the window and fades it in; the back button fades it out. Input is left as it is.
  void Show();
  void OnBackClicked();

protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

private:
  bool maskRequired_ = false;
  std::vector<Connection> links_;
};

} // namespace qb
