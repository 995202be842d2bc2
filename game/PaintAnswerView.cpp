// The guessing panel.
#include "game/PaintAnswerView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"
#include "game/PaintView.h"
#include "game/RoundSends.h"
#include "game/StageClock.h"
#include "room/PlayerConfirmAnswer.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

namespace qb {

// Presents one drawing and collects one guess about it. Show resets the panel, decodes the chunks
// into cachePaintData, replays them into the texture rt and fades in when the replay is done;
// Update then refreshes the time bar and follows the keyboard. OnConfirmInput guards the guess
// with confirmed, sets the shared flag and hands the text to SendAnswerToServer, which cuts it and
// adds currentRound. OnDisable undoes what an interrupted session may leave: mask, chunks, moved
// panel and faded picture.
std::string PaintAnswerView::CutAnswer(std::string_view answer) {
  return std::string(answer.substr(0, utf8::Utf16PrefixBytes(answer, kMaxAnswerUnits)));
}

std::string PaintAnswerView::FromUserCaption(eConfirmState state, const std::string& playerName) {
  // Escaped because the name is placed inside markup; otherwise tags in a player's name would
  // change how the caption is drawn.
  const std::string name = ui::EscapeRichText(playerName);
  switch (state) {
  case eConfirmState::None:
  case eConfirmState::NullOnLine:
    return "<size=40><color=#BABABA>来自</color></size><br>" + name +
           "<br><size=40><color=#BABABA>交的白卷</color></size>";
  case eConfirmState::NullOffLine:
    return "<size=40><color=#BABABA>离线玩家</color></size><br>" + name +
           "<br><size=40><color=#BABABA>服务器老哥帮忙作画</color></size>";
  default:
    return "<size=40><color=#BABABA>来自</color></size><br>" + name +
           "<br><size=40><color=#BABABA>的大作</color></size>";
  }
}

void PaintAnswerView::Awake() { MakeSurePictureExists(); }

// The panel wakes when it first fades in, which is after the first picture has been replayed, so Show makes the
// picture's texture too.
void PaintAnswerView::MakeSurePictureExists() {
  // Created once and then kept; without a painter rt stays null, and a later call tries again.
  if (!rt)
    if (ui::UiPainter* painter = Engine::Current().System<ui::UiSystem>().painter())
      rt = painter->Device().CreateRenderTarget(kPictureSize, kPictureSize);
  if (ui::RawImage* image = picture.Get()) image->texture = rt;
}

Routine PaintAnswerView::Show(int round, std::string fromUser, std::string dictName, std::vector<std::string> graphJson,
                              std::int64_t startDate, float duration, eConfirmState state) {
  confirmed = false;
  currentRound = round;
  if (ui::Label* label = dictText.Get())
    label->SetText("<size=40><color=#BABABA>当前游戏词库</color></size><br>" + dictName);
  if (ui::Label* label = fromUserText.Get()) label->SetText(FromUserCaption(state, UserInfo::GetPlayerName(fromUser)));
  if (ui::InputField* input = answerInput.Get()) input->SetTextWithoutNotify("");
  startServerDate = startDate;
  totalDuration = duration;
  // Decoding appends to cachePaintData, so chunks left from a replay that was cut short must go
  // first.
  DisposeCacheData();
  RefreshTimer();
  MakeSurePictureExists();
  PaintView* view = paintView;
  if (view && rt) {
    // A chunk that does not decode spoils the whole drawing: the fallback picture stands in for it.
    bool intact = true;
    for (const std::string& text : graphJson) {
      // The entry is added before it is decoded, so a failed chunk is in the list too; the loop
      // runs on and the whole list is dropped below.
      if (!cachePaintData.emplace_back().FromJson(text)) intact = false;
    }
    // An empty list counts as a missing drawing only for NullOffLine; with another state it is
    // intact and takes the normal replay with nothing in it.
    if ((state == eConfirmState::NullOffLine && graphJson.empty()) || !intact) {
      DisposeCacheData();
      Routine draw = view->RestoreDataIntoRTAsync(view->fallback2DRenderer, rt);
      co_await std::move(draw);
    } else {
      Routine draw = view->RestoreDataIntoRTAsync(cachePaintData, rt, false);
      co_await std::move(draw);
      // Disposed only after the awaited replay, which is given cachePaintData as its source.
      DisposeCacheData();
    }
  }
  if (!isFadingIn) {
    Routine fade = FadeIn(0, 0.25f, true);
    co_await std::move(fade);
  }
}

Routine PaintAnswerView::Hide() {
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Hide();
  if (gameObject().activeInHierarchy() && !isFadingOut) {
    Routine fade = FadeOut(0, 0.25f, true);
    co_await std::move(fade);
  }
}

void PaintAnswerView::RefreshTimer() {
  const float remaining = StageClock::Remaining(startServerDate, totalDuration);
  if (ui::Image* bar = remainTimeSlider.Get()) bar->fillAmount = StageClock::RemainingFraction(remaining, totalDuration);
}

void PaintAnswerView::OnConfirmInput() {
  if (confirmed) return;
  // Set before the checks so that a second call returns at once; the empty case below clears it
  // again so that the player can still answer.
  confirmed = true;
  ui::InputField* input = answerInput.Get();
  const std::string answer = input ? input->text() : std::string();
  if (answer.empty()) {
    SimpleAlertView::Show(2, "不可以不回答！", false, true);
    confirmed = false;
    return;
  }
  if (!RoundSends::AmIInRoom()) {
    log::Warning("Guess not sent: the local player is not in the room");
    return;
  }
  RoundSends::SetMyFlag(UserSharedBooleanType::RoundConfirm);
  StartRoutine(SendAnswerToServer(answer));
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Show(UserSharedBooleanType::RoundConfirm);
}

Routine PaintAnswerView::SendAnswerToServer(std::string answer) {
  RoutineHandle sent = RoundSends::SendGameCommand(NetworkCommand::PlayerConfirmAnswer::GetV3(CutAnswer(answer), currentRound));
  co_await sent;
}

void PaintAnswerView::DisposeCacheData() {
  for (PaintData& chunk : cachePaintData) chunk.Dispose();
  cachePaintData.clear();
}

void PaintAnswerView::UpdateMobileInputFieldPosition() {
  const float keyboard = keyboardHeight ? keyboardHeight() : 0.0f;
  const bool displaying = keyboard > 0;
  // Only a change between shown and hidden starts tweens; restarting them on every Update would
  // keep them from finishing.
  if (displaying == prevIsDisplayingInput) return;
  prevIsDisplayingInput = displaying;
  GameObject* part = answerPart.Get();
  ui::CanvasGroup* pictureGroup = paintPart.Get();
  if (!part) return;
  ui::RectTransform& rect = ui::UiFactory::Rect(*part);
  // A quick open and close would otherwise leave two tweens driving the same position or alpha
  // toward different targets.
  tween::KillTweensOf(&rect);
  if (pictureGroup) tween::KillTweensOf(pictureGroup);
  // With a keyboard 300 units high the panel moves to y 318 and the picture fades away; on
  // closing, both return to their resting values.
  if (displaying) {
    // The answer panel is anchored to the bottom of this view: its y is its height above the bottom edge.
    ui::DOAnchorPosY(rect, keyboard + 18, 0.25f, Ease::OutBounce);
    if (pictureGroup) ui::DOFade(*pictureGroup, 0, 0.25f);
  } else {
    if (pictureGroup) ui::DOFade(*pictureGroup, 1, 0.25f);
    ui::DOAnchorPosY(rect, answerPartAnchorPosY, 0.25f, Ease::OutBounce);
  }
}

void PaintAnswerView::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
  prevIsDisplayingInput = false;
}

void PaintAnswerView::OnDisable() {
  prevIsDisplayingInput = false;
  maskToken_.Release();
  DisposeCacheData();
  // The flag was just reset, so UpdateMobileInputFieldPosition would see no change and not move
  // the panel back; the resting position and alpha are set directly here.
  if (GameObject* part = answerPart.Get()) {
    ui::RectTransform& rect = ui::UiFactory::Rect(*part);
    tween::KillTweensOf(&rect);
    rect.SetAnchoredPosition({0, answerPartAnchorPosY});
  }
  if (ui::CanvasGroup* pictureGroup = paintPart.Get()) {
    tween::KillTweensOf(pictureGroup);
    pictureGroup->alpha = 1;
  }
}

void PaintAnswerView::Update() {
  RefreshTimer();
  UpdateMobileInputFieldPosition();
}

} // namespace qb
