// The drawing panel: clock, submit rules, upload and brush memory.
#include "game/PaintCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "game/ColorManager.h"
#include "game/PaintView.h"
#include "game/RoundSends.h"
#include "game/StageClock.h"
#include "room/NetworkManager.h"
#include "room/PlayerConfirmPaint.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Runs the panel from SetTime, which stores the stage's clock and round and reopens submission,
// through the RefreshTimer call of each Update. Both public send methods, and a time-out with a
// drawing, end in Submit, where confirmed lets one upload through per SetTime; ConfirmPaint then
// sends the chunks and raises the RoundConfirm flag. OnDisable saves tool, thickness and colour in
// currentPaintSave, and OnEnable restores them. SameColor compares squared distance, so tiny float
// differences still count as equal.
bool SameColor(Color a, Color b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// Keeps a saved or requested index usable: with 3 entries, -1 becomes 0 and 7 becomes 2. An empty
// list gives -1, which the callers test before indexing.
int ClampIndex(int index, std::size_t count) {
  if (count == 0) return -1;
  return std::clamp(index, 0, static_cast<int>(count) - 1);
}

} // namespace

void PaintCanvas::SetTime(const std::string& question, std::int64_t startTime, float duration, int round) {
  paintStartTime = startTime;
  paintDuration = duration;
  currentRound = round;
  confirmed = false;
  // The part of the stage already used up: with 80 s in all and 65 left, 15 have passed and the
  // banner is skipped.
  const float elapsed = duration - StageClock::Remaining(startTime, duration);
  if (elapsed < 10)
    if (PaintAlert* alert = alertView.Get()) alert->Show(round, question, startTime, 3);
  float remaining = 0;
  RefreshTimer(true, remaining);
}

void PaintCanvas::RefreshTimer(bool forceUpdate, float& remainTime) {
  remainTime = StageClock::Remaining(paintStartTime, paintDuration);
  const float shown = StageClock::RoundHalfEven(remainTime);
  ui::Image* ring = timingCircle.Get();
  ui::Label* seconds = timingText.Get();
  if (ring) ring->fillAmount = StageClock::RemainingFraction(remainTime, paintDuration);
  // The rounded value decides, so the colour agrees with the number shown: 10.4 s left reads 10
  // and is already in alert.
  if (shown > 10) {
    if (ring) ring->color = defaultColor;
    if (seconds) seconds->color = defaultColor;
  } else {
    // The label's colour doubles as the memory of the alert: it turns to alertColor just below, so
    // the sound plays on entering the alert and not on every frame.
    if (seconds && !SameColor(seconds->color, alertColor))
      SoundController::PlaySound(SoundController::SoundType::TimeAlert);
    if (ring) ring->color = alertColor;
    if (seconds) seconds->color = alertColor;
  }
  std::string text = fmt::format("{}", static_cast<int>(shown));
  if (forceUpdate || text != shownSeconds_) {
    shownSeconds_ = std::move(text);
    if (seconds) seconds->SetText(shownSeconds_);
  }
  if (remainTime <= 0 && !confirmed) {
    PaintView* view = paintView;
    // Must come before confirmed is set, as Submit returns early once it is. A blank canvas is
    // skipped so that the time-out does not raise Submit's alert.
    if (view && !view->IsPaintGraphEmpty()) SendPaintToServer(true);
    confirmed = true;
  }
}

void PaintCanvas::SendPaintToServer(bool userConfirmed) { Submit(userConfirmed, true); }

void PaintCanvas::SendPaintToServerByCode(bool userConfirmed) { Submit(userConfirmed, false); }

void PaintCanvas::Submit(bool userConfirmed, bool withSound) {
  if (!userConfirmed) return;
  PaintView* view = paintView;
  if (!view || view->IsPaintGraphEmpty()) {
    SimpleAlertView::Show(2, "请勿交白卷！", false, true);
    return;
  }
  if (withSound) SoundController::PlaySound(SoundController::SoundType::ButtonUpload);
  if (confirmed) return;
  confirmed = true;
  if (!withSound) log::Info("用户主动提交画作");
  // The upload runs on the network manager's object: it outlives this panel's fade-out at the stage's end.
  NetworkManager* network = NetworkManager::GetInstance();
  Component& host = network ? static_cast<Component&>(*network) : static_cast<Component&>(*this);
  host.StartRoutine(ConfirmPaint(true));
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Show(UserSharedBooleanType::RoundConfirm);
}

Routine PaintCanvas::ConfirmPaint(bool userConfirm) {
  // The routine can run on the network manager and outlast this panel, so after the waits the
  // panel is reached only through this handle.
  Handle<PaintCanvas> self(this);
  std::vector<std::string> texts;
  if (PaintView* view = paintView) {
    std::vector<PaintData> chunks;
    view->CurrentPaintToData(chunks);
    texts.reserve(chunks.size());
    // All chunks become text before the first wait, since FadeOut may clear the canvas while the
    // sends are still going on.
    for (PaintData& chunk : chunks) {
      texts.push_back(chunk.ToJson());
      chunk.Dispose();
    }
  }
  // Copied because SetTime can change currentRound while chunks are still being sent.
  const int round = currentRound;
  NetworkManager* network = NetworkManager::GetInstance();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!network) break;
    // Of three chunks only the one at index 2 can be marked final; an empty list sends nothing.
    const bool last = i + 1 == texts.size();
    Routine send = network->SendToServerV3(
        MsgId::C2S_GameMsg, [&] {
          const std::string payload = NetworkCommand::PlayerConfirmPaint::GetV3(texts[i], round, last && userConfirm);
          return std::vector<std::uint8_t>(payload.begin(), payload.end());
        }());
    co_await std::move(send);
  }
  // The null test comes first, as the fading flags can be read only from a living panel. A panel
  // that is gone or fading raises no RoundConfirm flag.
  if (!self || self->isFadingIn || self->isFadingOut) co_return;
  std::shared_ptr<RoomPlayerRecord> me;
  // Starts from the player's present status bits so that setting RoundConfirm keeps the others;
  // without a record it starts from none.
  UserSharedBooleanMask mask(NetworkManager::TryGetMyPlayerInfo(me) ? me->customPlayerStatus : 0);
  mask.Set(UserSharedBooleanType::RoundConfirm, true);
  Routine flag = NetworkManager::ChangePlayerProperties(mask, false, nullptr, nullptr);
  co_await std::move(flag);
}

void PaintCanvas::SelectPen(int index) {
  ui::DrawingTools* tools = manager.Get();
  const int at = ClampIndex(index, pens.size());
  if (tools && at >= 0) tools->SelectTool(pens[static_cast<std::size_t>(at)]);
  // Tabs are bounds-checked on their own because penTabs may be shorter than pens.
  if (at >= 0 && static_cast<std::size_t>(at) < penTabs.size())
    if (ui::Toggle* tab = penTabs[static_cast<std::size_t>(at)].Get()) tab->SetIsOnWithoutNotify(true);
}

void PaintCanvas::SelectSize(int index) {
  ui::DrawingTools* tools = manager.Get();
  const int at = ClampIndex(index, sizes.size());
  if (tools && at >= 0) tools->SelectThickness(sizes[static_cast<std::size_t>(at)]);
  if (at >= 0 && static_cast<std::size_t>(at) < sizeTabs.size())
    if (ui::Toggle* tab = sizeTabs[static_cast<std::size_t>(at)].Get()) tab->SetIsOnWithoutNotify(true);
}

void PaintCanvas::OnEnable() {
  if (ui::DrawingTools* input = drawRaycaster.Get()) input->SetEnabled(true);
  SelectPen(currentPaintSave.penIndex);
  SelectSize(currentPaintSave.sizeIndex);
  ColorManager::Instance().SetColor({static_cast<float>(currentPaintSave.colorR) / 255.0f,
                                     static_cast<float>(currentPaintSave.colorG) / 255.0f,
                                     static_cast<float>(currentPaintSave.colorB) / 255.0f, 1.0f});
}

void PaintCanvas::OnDisable() {
  if (ui::DrawingTools* input = drawRaycaster.Get()) input->SetEnabled(false);
  if (PaintAlert* alert = alertView.Get()) alert->Hide();
  const Color color = ColorManager::Instance().CurrentColor();
  currentPaintSave.colorR = LineData::EncodeChannel(color.r);
  currentPaintSave.colorG = LineData::EncodeChannel(color.g);
  currentPaintSave.colorB = LineData::EncodeChannel(color.b);
  if (ui::DrawingTools* tools = manager.Get()) {
    const auto pen = std::find(pens.begin(), pens.end(), tools->CurrentTool());
    // A tool not in pens is saved as -1, which SelectPen clamps to the first pen on the next
    // OnEnable.
    currentPaintSave.penIndex = pen == pens.end() ? -1 : static_cast<int>(pen - pens.begin());
    const auto size = std::find(sizes.begin(), sizes.end(), tools->CurrentThickness());
    currentPaintSave.sizeIndex = size == sizes.end() ? -1 : static_cast<int>(size - sizes.begin());
  }
  if (ui::Image* ring = timingCircle.Get()) ring->fillAmount = 1;
  // Emptied together with the label, since RefreshTimer skips a text equal to shownSeconds_ and
  // could otherwise leave the label blank.
  shownSeconds_.clear();
  if (ui::Label* seconds = timingText.Get()) seconds->SetText("");
}

void PaintCanvas::Update() {
  float remaining = 0;
  RefreshTimer(false, remaining);
}

Routine PaintCanvas::FadeOut(float delay, float duration, bool disableEventSystem) {
  if (PaintView* view = paintView)
    if (ui::DrawingTools* tools = view->manager.Get()) tools->ClearCanvas();
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Hide();
  if (PaintAlert* alert = alertView.Get()) alert->Hide();
  if (ui::Image* ring = timingCircle.Get()) ring->fillAmount = 0;
  shownSeconds_.clear();
  if (ui::Label* seconds = timingText.Get()) seconds->SetText("");
  Routine fade = FadeableView::FadeOut(delay, duration, disableEventSystem);
  co_await std::move(fade);
}

} // namespace qb
