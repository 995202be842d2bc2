// The room chat: other players' lines and the system lines the controller queues, shown in stages that allow chat.
// This build keeps the lines and shows the newest ones in one label; typing, sending and moderation come later.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "shell/FadeableView.h"

#include <cstddef>
#include <deque>
#include <string>

namespace qb {

class ChatView : public FadeableView {
public:
  struct Line {
    std::string userID; // empty: a system line
    std::string message;
  };

  // Where the newest lines are shown (may be unset).
  Handle<ui::Label> linesText;
  // The lines shown, oldest first; at most kMaxLines.
  std::deque<Line> lines;
  static constexpr std::size_t kMaxLines = 50;

  // Another player's line, or the player's own after sending.
  void OnNewMessageArrival(const std::string& userID, const std::string& message);
  void AddSystemMessage(const std::string& message);
  // Empties the chat (when leaving a game).
  void ClearChats();

private:
  void Append(Line line);
  void Refresh();
};

} // namespace qb
