// The chat report window.
#include "game/ReportChatWindowView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/GameStateController.h"
#include "game/RoundSends.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "room/ChatReport.h"
#include "shell/SimpleAlertView.h"

#include <algorithm>

namespace qb {

using namespace qb::ui;

// Opens on a player, offers the report reasons and a black-list switch as one exclusive toggle
// column, and acts on the ticked one. The window is built inactive, and OnEnable reads
// reportingUser and reportingUserZeltID, so both must be set before it is activated. The
// black-list state found then decides both the toggle's caption and whether a press adds or
// removes.
ReportChatWindowView& ReportChatWindowView::Build(GameObject& canvas, DialogMasks& mask) {
  ReportChatWindowView& view = CreateObject(canvas, "ReportChatWindowView").AddComponent<ReportChatWindowView>();
  std::vector<std::string> captions = kReasons;
  // The extra caption lands at index 3, after the three reasons. kBlackListToggle must stay equal
  // to the number of reasons.
  captions.push_back("加入黑名单");
  view.BuildCard(mask, 900, captions, true);
  view.blackText = view.allToggles[kBlackListToggle]->gameObject().GetComponentInChildren<Label>(true);
  return view;
}

// Erasing first means an id is never listed twice and adding it again makes it the newest. With
// max 3, adding d to a, b, c gives four entries, so one is dropped from the front: b, c, d. A max
// of 0 leaves the list empty after an addition.
void ReportChatWindowView::ApplyBlackList(std::vector<std::string>& list, const std::string& id, bool add,
                                          std::size_t max) {
  std::erase(list, id);
  if (!add) return;
  list.push_back(id);
  if (list.size() > max) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - max));
}

void ReportChatWindowView::OnEnable() {
  ReportWindowFrame::OnEnable();
  if (Label* title = reportUserName.Get()) title->SetText(Title(reportingUser));
  const std::vector<std::string>& list = TcbData::myPlayerData.BlackList;
  inBlackList = std::find(list.begin(), list.end(), reportingUserZeltID) != list.end();
  if (Label* label = blackText.Get()) label->SetText(inBlackList ? "移出黑名单" : "加入黑名单");
}

void ReportChatWindowView::OnReportClicked() {
  std::size_t ticked = 0;
  while (ticked < allToggles.size() && !(allToggles[ticked].Get() && allToggles[ticked]->isOn())) ++ticked;
  if (ticked == kBlackListToggle) {
    const bool add = !inBlackList;
    // The operation code is 0 to add and 1 to remove. The local list is changed right away without
    // waiting for an answer.
    TcbMsg::SendOpBlackList(add ? 0 : 1, reportingUserZeltID);
    ApplyBlackList(TcbData::myPlayerData.BlackList, reportingUserZeltID, add,
                   static_cast<std::size_t>(std::max(TcbData::MaxBlackCount, 0)));
    if (GameStateController::instance)
      GameStateController::instance->AddSystemMessageToChatView("已将玩家 " + reportingUser +
                                                                (add ? " 加入黑名单" : " 移出黑名单"));
  } else {
    SimpleAlertView::Show(2, "已向后台举报！", false, false);
    if (!Settled()) return;
    // Asked after the Settled check, so a press during a fade does not use up the turn.
    if (TakeReportTurn())
      RoundSends::SendGameCommand(NetworkCommand::ChatReport::Get(reportingUserZeltID, static_cast<std::uint8_t>(ticked)));
  }
  // The black-list branch has no Settled check, so this guard keeps a second press from starting
  // another fade-out.
  if (!isFadingOut && gameObject().activeSelf()) Close();
}

} // namespace qb
