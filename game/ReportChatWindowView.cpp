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

ReportChatWindowView& ReportChatWindowView::Build(GameObject& canvas, DialogMasks& mask) {
  GameObject& object = UiFactory::CreateStretched(canvas, "ReportChatWindowView");
  object.SetActive(false);
  ReportChatWindowView& view = object.AddComponent<ReportChatWindowView>();
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  view.mask = &mask;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 100}, {900, 900});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -120}, {800, 180});
  Label& titleText = UiFactory::CreateLabel(title, "Text", "", theme::kFontHeading, theme::kInk);
  titleText.SetRichText(true);
  view.reportUserName = &titleText;
  ToggleGroup& group = card.gameObject().AddComponent<ToggleGroup>();
  std::vector<std::string> captions = kReasons;
  captions.push_back("加入黑名单");
  for (std::size_t i = 0; i < captions.size(); ++i) {
    Toggle& toggle = UiFactory::CreateToggle(card.gameObject(), "Reason" + std::to_string(i), captions[i], {0.5f, 1},
                                             {0, -300 - 110 * static_cast<float>(i)}, {600, 90}, &group);
    view.allToggles.push_back(&toggle);
  }
  view.defaultToggle = view.allToggles.front();
  view.blackText = view.allToggles[kBlackListToggle]->gameObject().GetComponentInChildren<Label>(true);
  Button& report = UiFactory::CreateButton(card.gameObject(), "Report", "举报", {0.5f, 0}, {-170, 100},
                                           {300, theme::kControlHeight}, theme::kDanger);
  Button& close = UiFactory::CreateButton(card.gameObject(), "Close", "关闭", {0.5f, 0}, {170, 100},
                                          {300, theme::kControlHeight}, theme::kSecondary);
  view.links_.push_back(report.onClick.Connect([&view] { view.OnReportClicked(); }));
  view.links_.push_back(close.onClick.Connect([&view] { view.OnCloseClicked(); }));
  return view;
}

std::string ReportChatWindowView::Title(std::string_view name) {
  std::string title = "<color=#FF3C5D><size=64>举报玩家</size></color><br>";
  AppendEscapedRichText(title, name);
  return title;
}

void ReportChatWindowView::ApplyBlackList(std::vector<std::string>& list, const std::string& id, bool add,
                                          std::size_t max) {
  std::erase(list, id);
  if (!add) return;
  list.push_back(id);
  if (list.size() > max) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - max));
}

void ReportChatWindowView::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
  if (Toggle* toggle = defaultToggle.Get()) toggle->SetIsOn(true);
  if (Label* title = reportUserName.Get()) title->SetText(Title(reportingUser));
  const std::vector<std::string>& list = TcbData::myPlayerData.BlackList;
  inBlackList = std::find(list.begin(), list.end(), reportingUserZeltID) != list.end();
  if (Label* label = blackText.Get()) label->SetText(inBlackList ? "移出黑名单" : "加入黑名单");
}

void ReportChatWindowView::OnDisable() { maskToken_.Release(); }

void ReportChatWindowView::OnCloseClicked() {
  if (isFadingIn || isFadingOut || !gameObject().activeSelf()) return;
  Close();
}

void ReportChatWindowView::Close() {
  StartRoutine([](ReportChatWindowView& self) -> Routine {
    Routine hide = self.FadeOut(0, kWindowFadeDuration, false);
    co_await std::move(hide);
  }(*this));
}

void ReportChatWindowView::OnReportClicked() {
  std::size_t ticked = 0;
  while (ticked < allToggles.size() && !(allToggles[ticked].Get() && allToggles[ticked]->isOn())) ++ticked;
  if (ticked == kBlackListToggle) {
    const bool add = !inBlackList;
    TcbMsg::SendOpBlackList(add ? 0 : 1, reportingUserZeltID);
    ApplyBlackList(TcbData::myPlayerData.BlackList, reportingUserZeltID, add,
                   static_cast<std::size_t>(std::max(TcbData::MaxBlackCount, 0)));
    if (GameStateController::instance)
      GameStateController::instance->AddSystemMessageToChatView("已将玩家 " + reportingUser +
                                                                (add ? " 加入黑名单" : " 移出黑名单"));
  } else {
    SimpleAlertView::Show(2, "已向后台举报！", false, false);
    if (isFadingIn || isFadingOut || !gameObject().activeSelf()) return;
    const double now = Engine::Current().Time().time;
    if (now - lastReportTime >= kReportSpacing) {
      lastReportTime = now;
      RoundSends::SendGameCommand(NetworkCommand::ChatReport::Get(reportingUserZeltID, static_cast<std::uint8_t>(ticked)));
    }
  }
  if (!isFadingOut && gameObject().activeSelf()) Close();
}

} // namespace qb
