// Taps on chat names.
#include "game/ClickText.h"

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/ReportChatWindowView.h"
#include "room/UserInfo.h"

namespace qb {

// Filters taps on a chat line, then copies the sender's name and id into the report window before
// starting its fade-in, so the window never appears with an earlier sender.
void ClickText::Open() {
  ReportChatWindowView* window = reportChatWindowView.Get();
  if (!window || window->gameObject().activeSelf() || zeltId.empty() || zeltId == UserInfo::zeltID) return;
  window->reportingUser = name;
  window->reportingUserZeltID = zeltId;
  StartRoutine(window->FadeIn(0, FadeableView::kWindowFadeDuration, false));
}

void ClickText::OnPointerClick(const ui::PointerEventData& event) {
  // With no label found, the link test is skipped and the tap goes straight to Open.
  ui::Label* label = text.Get() ? text.Get() : gameObject().GetComponent<ui::Label>();
  // Only the name (the line's link) opens the window.
  if (label && label->FindIntersectingLink(event.position) < 0) return;
  Open();
}

} // namespace qb
