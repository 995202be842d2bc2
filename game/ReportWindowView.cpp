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

// Collects what is known about a drawing, its player and the reporter's remarks, and sends it
// along two routes. Open stores the subject and fades the window in, OnEnable turns it into a
// title and an encoded snapshot, and OnReportClicked joins the ticked labels and the note into one
// reason for both the backend and the room server. The codec is borrowed and must outlive the
// window.
ReportWindowView& ReportWindowView::Build(GameObject& canvas, DialogMasks& mask, ImageCodec* codec) {
  ReportWindowView& view = CreateObject(canvas, "ReportWindowView").AddComponent<ReportWindowView>();
  view.codec = codec;
  GameObject& card = view.BuildCard(mask, 1080, kReasons, false);
  InputField& note =
      UiFactory::CreateInputField(card, "Note", "补充说明（选填）", {0.5f, 0}, {0, 250}, {760, theme::kControlHeight});
  note.characterLimit = 100;
  view.inputField = &note;
  return view;
}

// Chain 2 with the note "abc" and one ticked label X gives "2abc | X". With no note and nothing
// ticked the result is just "2".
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
  // Without a drawing, a painter or a codec the result is empty and nothing is logged; a failed
  // encoding is logged. In both cases the report can still be sent.
  if (!drawing || !reader || !codec) return {};
  const std::optional<std::vector<std::uint8_t>> jpeg = codec->EncodeJpeg(reader->ReadPixels(drawing), kJpegQuality);
  if (!jpeg) {
    log::Error("The reported drawing could not be encoded; the report goes without its picture");
    return {};
  }
  return base64::Encode(*jpeg);
}

// The arguments are taken by value so the coroutine owns them. All five fields are set before the
// fade starts, because OnEnable builds the title and snapshot from them.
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
  ReportWindowFrame::OnEnable();
  if (InputField* note = inputField.Get()) note->SetText("");
  if (Label* title = reportUserName.Get()) title->SetText(Title(UserInfo::GetPlayerName(reportingUser)));
  // Encoded once per opening, after the new drawing is stored, so the report carries the picture
  // as it was then and pressing the button costs no encoding.
  paintCache = RTToJPEG(reportingPaintData.get());
}

// The thanks and the signal come before the checks, so they happen even when nothing is sent. A
// press during a fade stops there; one refused by the spacing skips both sends but still closes
// the window.
void ReportWindowView::OnReportClicked() {
  SimpleAlertView::Show(2, "已向后台举报！", false, false);
  onReportSucceed.Raise(reportingUUID);
  if (!Settled()) return;
  if (TakeReportTurn()) {
    std::vector<std::string> ticked;
    // Labels are gathered in toggle order, so the reason lists them as in kReasons, whatever the
    // order of ticking.
    for (const Handle<Toggle>& handle : allToggles)
      if (Toggle* toggle = handle.Get(); toggle && toggle->isOn())
        if (Label* label = toggle->gameObject().GetComponentInChildren<Label>(true)) ticked.push_back(label->text());
    const std::string note = inputField.Get() ? inputField->text() : std::string();
    const std::string reason = ComposeReason(reportingChainIndex, note, ticked);
    const std::string& me = TcbData::myPlayerData.ZeltId;
    const std::string reporter = me.empty() ? "unknown" : me;
    std::shared_ptr<RoomRecord> room;
    // The room is read only after the lookup has succeeded and the pointer is set; otherwise the
    // id is "unknown" and the report still goes out.
    const std::string roomId = NetworkManager::TryGetCurrentRoom(room) && room ? room->id : "unknown";
    // The backend report runs on the controller, so it outlives this window's fade-out.
    if (GameStateController* controller = GameStateController::instance)
      controller->StartRoutine(
          TcbUtil::Report(reporter, reportingChainIndex, reportingUserZeltID, paintCache, roomId, reason));
    else
      log::Warning("Report not sent: no game controller");
    // A negative index, such as the default -1, means there is no chain to name to the room
    // server, so only the backend is told.
    if (reportingChainIndex >= 0)
      RoundSends::SendGameCommand(
          NetworkCommand::ReportV2::GetV3(reportingUserZeltID, reportingChainIndex, reporter, reason));
  }
  Close();
}

} // namespace qb
