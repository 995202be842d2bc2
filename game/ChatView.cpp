// The room chat's lines.
#include "game/ChatView.h"

#include <utility>

namespace qb {

namespace {
constexpr std::size_t kShownLines = 6;
} // namespace

void ChatView::OnNewMessageArrival(const std::string& userID, const std::string& message) {
  Append({userID, message});
}

void ChatView::AddSystemMessage(const std::string& message) { Append({std::string(), message}); }

void ChatView::ClearChats() {
  lines.clear();
  Refresh();
}

void ChatView::Append(Line line) {
  lines.push_back(std::move(line));
  if (lines.size() > kMaxLines) lines.pop_front();
  Refresh();
}

void ChatView::Refresh() {
  ui::Label* label = linesText.Get();
  if (!label) return;
  std::string text;
  const std::size_t first = lines.size() > kShownLines ? lines.size() - kShownLines : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!text.empty()) text += '\n';
    if (!lines[i].userID.empty()) text += lines[i].userID + ": ";
    text += lines[i].message;
  }
  label->SetText(text);
}

} // namespace qb
