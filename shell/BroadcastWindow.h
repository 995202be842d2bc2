// The start-up notice the server publishes: shown once per version over the dim mask, with one confirm button.
// The version last shown is kept under "READ_V".
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class BroadcastWindow : public FadeableView {
public:
  static constexpr const char* kReadVersionKey = "READ_V";

  // Filled by the start-up's fetch of the word lists: the notice's version (-1: no notice) and its text.
  static inline std::int32_t version = -1;
  static inline std::optional<std::string> message;

  Handle<DialogMasks> mask;
  Handle<ui::Label> text;

  // The window over the canvas, hidden.
  static BroadcastWindow& Build(GameObject& canvas, DialogMasks& mask, ui::EventSystem& input);

  // Shows the notice when there is one whose version was not shown yet (and records it as shown, saving the
  // store); ends when the window has faded in, or at once when there is nothing to show.
  Routine DisplayIfNotRead();
  // The confirm button: closes the window.
  void Confirmed();

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  OverlayToken maskToken_;
  std::vector<Connection> links_;
};

} // namespace qb
