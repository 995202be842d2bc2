// The countdown banner driven by server time: it slides in with a message and the seconds left, jumps each time
// the number changes, and slides out once the time is up. A running countdown is retargeted by a further Show;
// `timingUsage` tags whose countdown is running. It holds a dim-mask request while it is active.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "shell/DialogMasks.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

class TimingClock : public Component {
public:
  Handle<DialogMasks> mask;
  Handle<ui::Label> messageText, timingText;
  Handle<ui::CanvasGroup> canvasGroup;
  std::string timingUsage;           // empty: no countdown shown
  std::optional<std::int64_t> startUTC; // UTC ticks; empty while no countdown runs
  float duration = 0;

  // A banner under `parent`, its centre `y` above the parent's centre, hidden.
  static TimingClock& Build(GameObject& parent, float y);

  void Show(std::string usage, std::string_view message, std::int64_t start, float seconds);
  // Sets the seconds left (when `force` or when they changed); true once the countdown's time has passed.
  bool RefreshTime(bool force);
  bool IsRunning() const { return startUTC.has_value(); }

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  OverlayToken maskToken_;
};

} // namespace qb
