// The drawing report window.
#include "game/ReportWindowView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/GameStateController.h"
#include "game/ReportChatWindowView.h"
#include "game/RoundSends.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/base64/Base64.h"
#include "room/NetworkManager.h"
#include "room/ReportV2.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

namespace qb {

using namespace qb::ui;

ReportWindowView& ReportWindowView::Build(GameObject& canvas, DialogMasks& mask, ImageCodec* codec) {
  GameObject& object = UiFactory::CreateStretched(canvas, "ReportWindowView");
  object.SetActive(false);
  ReportWindowView& view = object.AddComponent<ReportWindowView>();
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  view.mask = &mask;
  view.codec = codec;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 100}, {900, 1080});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -120}, {800, 180});
  Label& titleText = UiFactory::CreateLabel(title, "Text", "", theme::kFontHeading, theme::kInk);
  titleText.SetRichText(true);
  view.reportUserName = &titleText;
  for (std::size_t i = 0; i < kReasons.size(); ++i) {
    Toggle& toggle = UiFactory::CreateToggle(card.gameObject(), "Reason" + std::to_string(i), kReasons[i], {0.5f, 1},
                                             {0, -300 - 110 * static_cast<float>(i)}, {600, 90});
    view.allToggles.push_back(&toggle);
  }
  view.defaultToggle = view.allToggles.front();
  InputField& note = UiFactory::CreateInputField(card.gameObject(), "Note", "补充说明（选填）", {0.5f, 0}, {0, 250},
                                                 {760, theme::kControlHeight});
  note.characterLimit = 100;
  view.inputField = &note;
  Button& report = UiFactory::CreateButton(card.gameObject(), "Report", "举报", {0.5f, 0}, {-170, 100},
                                           {300, theme::kControlHeight}, theme::kDanger);
  Button& close = UiFactory::CreateButton(card.gameObject(), "Close", "关闭", {0.5f, 0}, {170, 100},
                                          {300, theme::kControlHeight}, theme::kSecondary);
  view.links_.push_back(report.onClick.Connect([&view] { view.OnReportClicked(); }));
  view.links_.push_back(close.onClick.Connect([&view] { view.OnCloseClicked(); }));
  return view;
}

std::string ReportWindowView::ComposeReason(std::int32_t chainIndex, std::string_view note,
                                            const std::vector<std::string>& tickedLabels) {
  std::string reason = std::to_string(chainIndex);
  reason += note;
  for (const std::string& label : tickedLabels) {
    reason += " | ";
    reason += label;
  }
  return reason;
}

std::string ReportWindowView::RTToJPEG(Texture* drawing) const {
  ui::UiPainter* painter = Engine::Current().System<ui::UiSystem>().painter();
  RenderDevice* reader = painter ? &painter->Device() : nullptr;
  if (!drawing || !reader || !codec) return {};
  const std::optional<std::vector<std::uint8_t>> jpeg = codec->EncodeJpeg(reader->ReadPixels(drawing), kJpegQuality);
  if (!jpeg) {
    log::Error("The reported drawing could not be encoded; the report goes without its picture");
    return {};
  }
  return base64::Encode(*jpeg);
}

Routine ReportWindowView::Open(std::string user, std::string userZeltID, TexturePtr paint, std::int32_t chainIndex,
                              int uuid) {
  reportingUser = std::move(user);
  reportingUserZeltID = std::move(userZeltID);
  reportingPaintData = std::move(paint);
  reportingChainIndex = chainIndex;
  reportingUUID = uuid;
  Routine fade = FadeIn(0, kWindowFadeDuration, false);
  co_await std::move(fade);
}

void ReportWindowView::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
  if (Toggle* toggle = defaultToggle.Get()) toggle->SetIsOn(true);
  if (InputField* note = inputField.Get()) note->SetText("");
  if (Label* title = reportUserName.Get())
    title->SetText(ReportChatWindowView::Title(UserInfo::GetPlayerName(reportingUser)));
  paintCache = RTToJPEG(reportingPaintData.get());
}

void ReportWindowView::OnDisable() { maskToken_.Release(); }

void ReportWindowView::OnCloseClicked() {
  if (isFadingIn || isFadingOut || !gameObject().activeSelf()) return;
  Close();
}

void ReportWindowView::Close() {
  StartRoutine([](ReportWindowView& self) -> Routine {
    Routine hide = self.FadeOut(0, kWindowFadeDuration, false);
    co_await std::move(hide);
  }(*this));
}

void ReportWindowView::OnReportClicked() {
  SimpleAlertView::Show(2, "已向后台举报！", false, false);
  onReportSucceed.Raise(reportingUUID);
  if (isFadingIn || isFadingOut || !gameObject().activeSelf()) return;
  const double now = Engine::Current().Time().time;
  if (now - lastReportTime >= kReportSpacing) {
    lastReportTime = now;
    std::vector<std::string> ticked;
    for (const Handle<Toggle>& handle : allToggles)
      if (Toggle* toggle = handle.Get(); toggle && toggle->isOn())
        if (Label* label = toggle->gameObject().GetComponentInChildren<Label>(true)) ticked.push_back(label->text());
    const std::string note = inputField.Get() ? inputField->text() : std::string();
    const std::string reason = ComposeReason(reportingChainIndex, note, ticked);
    const std::string& me = TcbData::myPlayerData.ZeltId;
    const std::string reporter = me.empty() ? "unknown" : me;
    std::shared_ptr<RoomRecord> room;
    const std::string roomId = NetworkManager::TryGetCurrentRoom(room) && room ? room->id : "unknown";
    // The backend report runs on the controller, so it outlives this window's fade-out.
    if (GameStateController* controller = GameStateController::instance)
      controller->StartRoutine(
          TcbUtil::Report(reporter, reportingChainIndex, reportingUserZeltID, paintCache, roomId, reason));
    else
      log::Warning("Report not sent: no game controller");
    if (reportingChainIndex >= 0)
      RoundSends::SendGameCommand(
          NetworkCommand::ReportV2::GetV3(reportingUserZeltID, reportingChainIndex, reporter, reason));
  }
  Close();
}

} // namespace qb
