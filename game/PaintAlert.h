// The banner that slides in at the start of the drawing stage with the round and the word to draw, and a bar that
// runs down its few seconds; it holds a dim-mask request while it is active.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "shell/DialogMasks.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

class PaintAlert : public Component {
public:
  Handle<ui::CanvasGroup> canvasGroup;
  Handle<DialogMasks> mask;
  Handle<ui::Label> roundText, questionText;
  Handle<ui::Image> progressBar;
  std::optional<std::int64_t> startServerUTC; // set exactly while the banner runs
  float duration = 0;

  void Show(int round, const std::string& question, std::int64_t startUTC, float seconds);
  // Ends a running banner on the next frame.
  void Hide();
  // Refreshes the bar; true when the banner's time is over.
  bool RefreshTime();
  bool IsRunning() const { return startServerUTC.has_value(); }

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void Leave();
  // Holds the dim-mask request while `on` (one at the most), releases it otherwise.
  void SetMaskOn(bool on);

  OverlayToken maskToken_;
};

} // namespace qb
