// The round views' waiting overlay.
#include "game/RoundWaitingView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "room/NetworkManager.h"
#include "room/UserSharedBooleanMask.h"

#include <fmt/format.h>

namespace qb {

using namespace qb::ui;

// Builds a hidden card that counts how many players of the current room have one status flag set.
// Show picks the flag and draws at once; Update then repeats the same Refresh, so the numbers
// follow the room record by polling, without any event from the network side.
RoundWaitingView& RoundWaitingView::Build(GameObject& parent, float y) {
  ui::Image& card = UiFactory::CreatePanel(parent, "WaitingView", theme::kInk, theme::kRadius, {0.5f, 0}, {0, y},
                                           {560, 110});
  card.color.a = 0.85f;
  RoundWaitingView& view = card.gameObject().AddComponent<RoundWaitingView>();
  view.countText = &UiFactory::CreateLabel(card.gameObject(), "Count", "", theme::kFontBody, theme::kInkOnPrimary);
  card.gameObject().SetActive(false);
  return view;
}

void RoundWaitingView::Show(UserSharedBooleanType flag) {
  flag_ = flag;
  // Cleared so that the Refresh below writes the label even when the counts equal those of the
  // previous showing.
  shown_.clear();
  gameObject().SetActive(true);
  Refresh();
}

void RoundWaitingView::Hide() { gameObject().SetActive(false); }

void RoundWaitingView::Update() { Refresh(); }

void RoundWaitingView::Refresh() {
  std::shared_ptr<RoomRecord> room;
  int done = 0;
  int total = 0;
  if (NetworkManager::TryGetCurrentRoom(room)) {
    for (const auto& player : room->playerList) {
      // Null entries count in neither number: a list of four with one null entry and two flagged
      // players reads 2/3.
      if (!player) continue;
      ++total;
      if (UserSharedBooleanMask(player->customPlayerStatus)[flag_]) ++done;
    }
  }
  std::string text = fmt::format("等待其他玩家 {}/{}", done, total);
  // Update comes here repeatedly, so the label is touched only when the text differs. Outside a
  // room the text is 0/0.
  if (text == shown_) return;
  shown_ = std::move(text);
  if (Label* label = countText.Get()) label->SetText(shown_);
}

} // namespace qb
