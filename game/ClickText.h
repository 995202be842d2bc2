// The sender's name on a chat line: a tap on it opens the chat report window for that sender, unless the line has
// no sender (a system line), the sender is the local player, or the window is already open.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerHandlers.h"
#include "game/ReportChatWindowView.h"

#include <string>

namespace qb {

class ClickText : public Component, public ui::IPointerClickHandler {
public:
  Handle<ui::Label> text;  // unset: the label on this object
  std::string zeltId;      // the line's sender's store user id; empty on system lines
  std::string name;        // the sender's name
  Handle<ReportChatWindowView> reportChatWindowView;

  // Opens the report window for the sender (what a tap on the name does).
  void Open();
  void OnPointerClick(const ui::PointerEventData& event) override;
};

} // namespace qb
