// The replay view, its step cards and its like counters.
#include "game/RewindView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/GameStateController.h"
#include "game/GameStateJson.h"
#include "game/LeaveGameEarly.h"
#include "game/StageWidgets.h"
#include "room/NetworkManager.h"
#include "room/PlayerVoteV2.h"
#include "room/UserInfo.h"
#include "shell/UtilExtensions.h"

#include <fmt/format.h>

#include <cstdlib>

namespace qb {

using ui::UiFactory;
namespace theme = ui::theme;

namespace {

using StageWidgets::kCardWidth;
// Seconds for one card fade. A drawing step hides the lower card, hides the upper one and shows it
// again, one after the other, so up to 0.45 s pass before its picture is drawn.
constexpr float kHeadFade = 0.15f;

// A player with no record counts as offline, so the card of someone who left still shows, with a
// grey avatar and the "[离开]" prefix.
bool IsOnline(const std::string& playerID) {
  std::shared_ptr<RoomPlayerRecord> info;
  return NetworkManager::TryFindPlayerInfo(playerID, info) && UtilExtensions::IsPlayerOnline(*info);
}

// The tween is registered on the GameObject, so KillTweensOf must be given that same pointer and
// not the label or image component. The lambdas hold it raw: the object has to outlive the tween.
void ShakePosition(GameObject& target, float duration, float strength) {
  GameObject* shaken = &target;
  tween::Shake(
      shaken, [shaken] { return shaken->localPosition(); }, [shaken](Vector3 p) { shaken->SetLocalPosition(p); },
      duration, {strength, strength, 0}, 10, 90, true);
}

RewindUserHead& Head(GameObject& parent, const char* name, float y) {
  ui::Image& card = UiFactory::CreatePanel(parent, name, theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, y},
                                           {kCardWidth, 250});
  card.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  RewindUserHead& head = card.gameObject().AddComponent<RewindUserHead>();
  head.group = &card.gameObject().AddComponent<ui::CanvasGroup>();
  head.avatarUI = &AvatarUI::Create(card.gameObject(), "Avatar", {0, 0.5f}, {130, 0}, {200, 200});
  ui::Image& badge = UiFactory::CreatePanel(card.gameObject(), "Round", theme::kPrimary, 30, {0, 1}, {50, -44},
                                            {60, 60});
  head.roundText = &UiFactory::CreateLabel(badge.gameObject(), "Text", "", theme::kFontCaption, theme::kInkOnPrimary);
  GameObject& nameBox = UiFactory::CreateObject(card.gameObject(), "Name", {0, 1}, {560, -56}, {640, 70});
  head.userNameText = &UiFactory::CreateLabel(nameBox, "Text", "", theme::kFontCaption, theme::kInkMuted,
                                              ui::HorizontalAlignment::Left);
  GameObject& textBox = UiFactory::CreateObject(card.gameObject(), "Text", {0, 0.5f}, {560, -30}, {640, 140});
  head.questionOrAnswerText = &UiFactory::CreateLabel(textBox, "Text", "", theme::kFontHeading, theme::kInk,
                                                      ui::HorizontalAlignment::Left);
  head.questionOrAnswerText->SetFontWeight(FontWeight::Bold);
  head.questionOrAnswerText->SetWrap(true);
  ui::Button& report = UiFactory::CreateButton(card.gameObject(), "Report", "举报", {1, 1}, {-90, -50}, {140, 64},
                                               theme::kSurfaceSunken);
  head.reportButton = &report.gameObject();
  report.gameObject().SetActive(false);
  head.shakeText = true;
  head.links.push_back(report.onClick.Connect([&head] { head.OnClick(); }));
  return head;
}

// Both counters are built at the same spot in the tap button and start inactive; OnMyStateChanged
// shows one of them per drawing step.
RewindViewLikeButton& Counter(GameObject& parent, const char* name, const char* caption, Color color) {
  GameObject& object = UiFactory::CreateObject(parent, name, {0.5f, 0.5f}, {0, 0}, {560, 120});
  RewindViewLikeButton& button = object.AddComponent<RewindViewLikeButton>();
  button.icon = &UiFactory::CreatePanel(object, "Icon", color, 36, {0, 0.5f}, {60, 0}, {72, 72});
  // The icon, caption and count take no raycasts, which leaves the tap button under them as the
  // target.
  button.icon->raycastTarget = false;
  GameObject& captionBox = UiFactory::CreateObject(object, "Caption", {0, 0.5f}, {230, 0}, {220, 100});
  UiFactory::CreateLabel(captionBox, "Text", caption, theme::kFontBody, theme::kInkOnPrimary).raycastTarget = false;
  GameObject& countBox = UiFactory::CreateObject(object, "Count", {1, 0.5f}, {-90, 0}, {180, 100});
  button.text = &UiFactory::CreateLabel(countBox, "Text", "0", theme::kFontHeading, theme::kInkOnPrimary);
  button.text->SetFontWeight(FontWeight::Bold);
  button.text->raycastTarget = false;
  object.SetActive(false);
  return button;
}

} // namespace

// --- RewindUserHead ------------------------------------------------------------------------------------------------

Routine RewindUserHead::Display(std::string avatar, std::string userName, std::string action, std::string text,
                                int order, std::int32_t index, bool isOnline, std::string userID, std::string zeltId,
                                TexturePtr paint) {
  if (GameObject* button = reportButton.Get()) button->SetActive(false);
  // Stops the fade of an earlier Display or Hide, which would otherwise go on writing alpha
  // against the one started below.
  StopAnimations();
  // Must be worked out before representingUserID is overwritten below: afterwards the two ids
  // would be equal and no card would ever offer a report.
  const bool offerReport = userID != representingUserID && !NetworkManager::IsMe(userID);
  if (offerReport) representingUserID = userID;
  representingUserZeltID = std::move(zeltId);
  representingPaint = std::move(paint);
  ui::CanvasGroup* fading = group.Get();
  if (fading) fading->alpha = 0;
  if (AvatarUI* ui = avatarUI.Get()) {
    ui->Setup(AvatarRepresent(avatar));
    ui->SetGrayscale(!isOnline);
  }
  // Only the player's name is escaped. The action comes from PaintAction or AnswerAction and may
  // hold a "<br>" that has to work as a tag.
  const std::string name = ui::EscapeRichText(userName);
  if (ui::Label* label = userNameText.Get())
    label->SetText(isOnline ? name + " " + action : "[离开] " + name + " " + action);
  if (ui::Label* label = roundText.Get()) label->SetText(std::to_string(order));
  if (ui::Label* label = questionOrAnswerText.Get()) {
    label->SetText(ui::EscapeRichText(text));
    if (shakeText) ShakePosition(label->gameObject(), 0.15f, 20);
  }
  chainIndex = index;
  if (fading) co_await ui::DOFade(*fading, 1, kHeadFade);
  // offerReport lives in the routine across the fade. The test can't be repeated here, since
  // representingUserID already holds the new player.
  if (offerReport)
    if (GameObject* button = reportButton.Get()) button->SetActive(true);
}

// Fades from whatever alpha the card has now and keeps the player's ids, so showing the same
// player again doesn't bring the report button back. Without a group it ends at once.
Routine RewindUserHead::Hide() {
  if (GameObject* button = reportButton.Get()) button->SetActive(false);
  StopAnimations();
  if (ui::CanvasGroup* fading = group.Get()) co_await ui::DOFade(*fading, 0, kHeadFade);
}

// Reaches the same end state as Hide without waiting, for use before the view fades in, when a
// leftover card must not be seen.
void RewindUserHead::HideRightNow() {
  if (GameObject* button = reportButton.Get()) button->SetActive(false);
  StopAnimations();
  if (ui::CanvasGroup* fading = group.Get()) fading->alpha = 0;
}

void RewindUserHead::OnClick() {
  ReportWindowView* window = reportWindow.Get();
  // An active window is left to the report it already has. Empty ids mean that the card shows
  // nobody yet, or was cleared by OnDisable.
  if (!window || window->gameObject().activeSelf() || representingUserID.empty() || representingUserZeltID.empty())
    return;
  // The signal is shared by all cards, so uuid_ goes along to Open and OnReportSucceed compares
  // it. The link is made before the window opens, so that no result can come too early.
  reportLink_ = ReportWindowView::onReportSucceed.Connect([this](int uuid) { OnReportSucceed(uuid); });
  StartRoutine(window->Open(representingUserID, representingUserZeltID, representingPaint, chainIndex, uuid_));
}

void RewindUserHead::OnReportSucceed(int uuid) {
  // Another card's report leaves this card's button alone.
  if (uuid != uuid_) return;
  // The button stays off while this player remains the stored one: Display offers a report again
  // only after another reportable player was shown or the card was disabled.
  if (GameObject* button = reportButton.Get()) button->SetActive(false);
  reportLink_.Disconnect();
}

void RewindUserHead::OnDisable() {
  if (GameObject* button = reportButton.Get()) button->SetActive(false);
  // With the id cleared, the first player shown after the card is enabled again counts as new and
  // can be reported, even if it is the one shown last.
  representingUserID.clear();
  representingUserZeltID.clear();
  representingPaint.reset();
  chainIndex = -1;
  reportLink_.Disconnect();
  StopAnimations();
}

void RewindUserHead::StopAnimations() {
  // The two animations have different keys: the fade runs on the CanvasGroup, the shake on the
  // label's GameObject. Both must be stopped, each by its own key.
  if (ui::CanvasGroup* fading = group.Get()) tween::KillTweensOf(fading);
  if (ui::Label* label = questionOrAnswerText.Get()) tween::KillTweensOf(&label->gameObject(), true);
}

// --- RewindViewLikeButton ------------------------------------------------------------------------------------------

void RewindViewLikeButton::Set(std::int32_t count) {
  // Zero is the reset at the start of a step: it writes the text even while the counter is
  // inactive, and without any animation.
  if (count == 0) {
    if (ui::Label* label = text.Get()) label->SetText("0");
    currentCount = 0;
    FinishAnimations();
    return;
  }
  // The server's total may arrive unchanged; a repeated value must not make the counter shake
  // again.
  if (count == currentCount) return;
  currentCount = count;
  if (!gameObject().activeInHierarchy()) return;
  FinishAnimations();
  if (ui::Label* label = text.Get()) label->SetText(std::to_string(count));
  Animate();
}

void RewindViewLikeButton::ShakeOnly() {
  if (!gameObject().activeInHierarchy()) return;
  // Taps can be 0.025 s apart while an animation takes 0.1 s, so up to four fall within one.
  // Ending the old one first keeps two tweens from driving the same object.
  FinishAnimations();
  // Gives the local tap its feedback without touching the number, which changes only through Set
  // when the server's total arrives.
  Animate();
}

void RewindViewLikeButton::WarmDigits() {
  ui::Label* label = text.Get();
  if (!label) return;
  // The visible text is put back after the measuring, so the warm-up doesn't change what the
  // player sees or currentCount.
  const std::string shown = label->text();
  label->SetText("0123456789"); // every digit, and as many as an int32 count has
  (void)label->preferredWidth();
  label->SetText(shown);
}

void RewindViewLikeButton::Animate() {
  if (ui::Image* image = icon.Get()) ShakePosition(image->gameObject(), 0.1f, 20);
  if (ui::Label* label = text.Get()) {
    GameObject* punched = &label->gameObject();
    tween::Punch(
        punched, [punched] { return punched->localScale(); }, [punched](Vector3 s) { punched->SetLocalScale(s); },
        {1, 1, 1}, 0.1f, 10, 1);
  }
}

void RewindViewLikeButton::FinishAnimations() {
  if (ui::Image* image = icon.Get()) tween::KillTweensOf(&image->gameObject(), true);
  if (ui::Label* label = text.Get()) tween::KillTweensOf(&label->gameObject(), true);
}

// A counter can be switched off in mid-shake when the next step shows the other one; its tweens
// must not run on while it is hidden.
void RewindViewLikeButton::OnDisable() { FinishAnimations(); }

// --- RewindView ----------------------------------------------------------------------------------------------------

RewindView& RewindView::Build(GameObject& canvas, ui::EventSystem& input) {
  RewindView& view = StageWidgets::CreateView<RewindView>(canvas, "RewindView", input);
  GameObject& object = view.gameObject();
  GameObject& roundBox = UiFactory::CreateObject(object, "Round", {0.5f, 1}, {0, -110}, {500, 90});
  view.currentRoundText = &UiFactory::CreateLabel(roundBox, "Text", "", theme::kFontTitle, theme::kInk);
  view.currentRoundText->SetFontWeight(FontWeight::Bold);
  ui::Button& back = UiFactory::CreateButton(object, "Back", "离开", {0, 1}, {150, -110}, {220, 100},
                                             theme::kSurfaceSunken);
  view.links.push_back(back.onClick.Connect([&view] { view.OnBackButtonClicked(); }));
  view.avatar1 = &Head(object, "DrawingStep", 650);
  ui::Image& frame = UiFactory::CreatePanel(object, "PictureFrame", theme::kSurface, theme::kRadiusLarge,
                                            {0.5f, 0.5f}, {0, 60}, {860, 860});
  frame.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  GameObject& pictureBox = UiFactory::CreateObject(frame.gameObject(), "Picture", {0.5f, 0.5f}, {0, 0}, {800, 800});
  view.paint = &pictureBox.AddComponent<ui::RawImage>();
  view.paint->raycastTarget = false;
  view.avatar2 = &Head(object, "AnswerStep", -540);
  // One button serves both counters: they are its children, and OnLikesButtonClicked tells a like
  // from a dislike by which of them is active.
  ui::Button& tap = UiFactory::CreateButton(object, "Likes", "", {0.5f, 0}, {0, 150}, {600, 150}, theme::kPrimary);
  view.links.push_back(tap.onClick.Connect([&view] { view.OnLikesButtonClicked(); }));
  view.addButton = &Counter(tap.gameObject(), "Like", "点赞", theme::kAccent);
  view.subButton = &Counter(tap.gameObject(), "Dislike", "点踩", theme::kInkMuted);
  return view;
}

// The player of step 1 chose the word as well as drawing it, so order 1 gives "[选/画]" and order 3
// gives "[画]".
std::string RewindView::PaintAction(int order) { return order < 2 ? "[选/画]" : "[画]"; }

std::string RewindView::AnswerAction(eConfirmState state) {
  return state == eConfirmState::NullOffLine || state == eConfirmState::NullOnLine ? "<br>[没有作答！！服务器代为猜测]"
                                                                                   : "[猜]";
}

TexturePtr RewindView::GetPaint(const std::string& playerID) const {
  return controller ? controller->FetchRewindCache(playerID, false) : TexturePtr();
}

Routine RewindView::DrawPaintView(std::string playerID) {
  // playerID is taken by value because it is used after this wait, when the caller's string might
  // be gone.
  co_await WaitForNextFrame();
  if (ui::RawImage* image = paint.Get()) {
    image->texture = GetPaint(playerID);
    // Without a texture the image is switched off, so that no empty rectangle shows in the frame.
    image->SetEnabled(image->texture != nullptr);
  }
}

Routine RewindView::ClearPaintView() {
  HideCounters();
  if (ui::RawImage* image = paint.Get()) {
    image->texture.reset();
    image->SetEnabled(false);
  }
  // Leaves one frame for the cleared picture to take effect before the caller goes on to fade the
  // view.
  co_await WaitForNextFrame();
}

// Called at the start of each drawing step, so that taps not yet sent for one picture aren't
// counted for the next. The timer restarts with a full interval.
void RewindView::ResetCounter() {
  totalCounter = counter = 0;
  lastClickedTime = 0;
  syncTimer = syncInterval;
}

void RewindView::HideCounters() {
  if (RewindViewLikeButton* like = addButton.Get()) like->gameObject().SetActive(false);
  if (RewindViewLikeButton* dislike = subButton.Get()) dislike->gameObject().SetActive(false);
}

Routine RewindView::OnAboutToFadeInt(const GameStateJson& state) {
  ResetCounter();
  if (RewindUserHead* head = avatar1.Get()) head->HideRightNow();
  if (RewindUserHead* head = avatar2.Get()) head->HideRightNow();
  if (ui::Label* label = currentRoundText.Get()) label->SetText("");
  HideCounters();
  if (ui::RawImage* image = paint.Get()) {
    image->texture.reset();
    image->SetEnabled(false);
  }
  // The base fade comes last, so the view is already empty of the previous chain when it starts to
  // appear.
  co_await FadeableView::OnAboutToFadeInt(state);
}

Routine RewindView::OnMyStateChanged(const GameStateJson& record) {
  const GameStateJson state = record; // kept past the waits below
  const std::string player = state.ThisPlayerID.value_or("");
  const int order = state.NowRound;
  // A TotalRound of 0 counts as not given, and the number of players stands in: step 3 with six
  // players shows "3/6".
  const int length = state.TotalRound != 0 ? state.TotalRound : NetworkManager::GetPlayerCount();
  const bool paintStep = state.RewindingType == Rewinding::Paint;
  if (paintStep && controller) {
    // Routines are made before they are awaited: GCC 12 destroys class temporaries of a co_await expression twice.
    Routine render = IsDrawnContent(state.ConfirmState)
                         ? controller->AddRewindPaintCache(player, state.Paint.value_or(std::vector<std::string>()))
                         : controller->AddFallbackRewindCache(player);
    // The picture has to be in the cache before GetPaint looks it up further down, so the step
    // waits here before it changes any text.
    co_await std::move(render);
  }
  if (ui::Label* label = currentRoundText.Get()) label->SetText(fmt::format("{}/{}", order, length));
  const bool online = IsOnline(player);
  // An answer step fills only the lower card. The drawing, its card and its counter stay as they
  // are, so the guess appears beneath the picture it belongs to.
  if (state.RewindingType == Rewinding::Answer) {
    const auto [name, avatar] = UserInfo::GetPlayerNameAndIconSeed(player);
    if (RewindUserHead* head = avatar2.Get()) {
      Routine display = head->Display(avatar, name, AnswerAction(state.ConfirmState), state.Answer, order,
                                      state.RewindingChainIndex, online, player, state.ThisPlayerZeltID, nullptr);
      co_await std::move(display);
    }
    co_return;
  }
  if (!paintStep) co_return;

  ResetCounter();
  RewindViewLikeButton* like = addButton.Get();
  RewindViewLikeButton* dislike = subButton.Get();
  // Only ValueOnLine gets the like counter; every other state gets the dislike counter.
  RewindViewLikeButton* shown = state.ConfirmState == eConfirmState::ValueOnLine ? like : dislike;
  RewindViewLikeButton* hidden = shown == like ? dislike : like;
  if (hidden) hidden->gameObject().SetActive(false);
  if (shown) {
    // Reset before it is shown, so the last step's count never appears under the new drawing.
    shown->Set(0);
    shown->gameObject().SetActive(true);
  }
  const TexturePtr picture = GetPaint(player);
  const auto [name, avatar] = UserInfo::GetPlayerNameAndIconSeed(player);
  if (RewindUserHead* head = avatar2.Get()) co_await head->Hide();
  if (RewindUserHead* head = avatar1.Get()) {
    co_await head->Hide();
    Routine display = head->Display(avatar, name, PaintAction(order), state.Question, order,
                                    state.RewindingChainIndex, online, player, state.ThisPlayerZeltID, picture);
    co_await std::move(display);
  }
  // Comes after the card has faded in; until then the frame keeps the picture it had.
  Routine draw = DrawPaintView(player);
  co_await std::move(draw);
}

Routine RewindView::FadeOut(float delay, float duration, bool disableEventSystem) {
  // The cards and the picture go first, so the base fade and its delay start up to 0.3 s and one
  // frame after the call.
  if (RewindUserHead* head = avatar2.Get()) co_await head->Hide();
  if (RewindUserHead* head = avatar1.Get()) co_await head->Hide();
  co_await ClearPaintView();
  co_await FadeableView::FadeOut(delay, duration, disableEventSystem);
}

void RewindView::OnLikesButtonClicked() {
  const double now = Engine::Current().Time().timeSinceLevelLoad;
  // Measured from the last counted tap, not the last attempt: of taps at 1.00, 1.02 and 1.03 s the
  // second is dropped and the third counts.
  if (now - lastClickedTime < likeAddInterval) return;
  lastClickedTime = now;
  RewindViewLikeButton* like = addButton.Get();
  RewindViewLikeButton* dislike = subButton.Get();
  if (like && like->gameObject().activeSelf()) {
    ++counter;
    ++totalCounter;
    like->ShakeOnly();
  } else if (dislike && dislike->gameObject().activeSelf()) {
    --counter;
    --totalCounter;
    dislike->ShakeOnly();
  }
}

void RewindView::OnBackButtonClicked() {
  StartRoutine(LeaveGameEarly(*this, errorDialog.Get(), circle.Get(),
                              "您确定要提前离开游戏吗？<br>此时离开您无法获得额外的奖杯奖励。",
                              ui::HorizontalAlignment::Left));
}

void RewindView::OnLikesChanged(std::int32_t net) {
  RewindViewLikeButton* button = net < 0 ? subButton.Get() : addButton.Get();
  // A net of -7 shows as 7 on the dislike counter. A total whose sign belongs to the hidden
  // counter is ignored.
  if (button && button->gameObject().activeSelf()) button->Set(static_cast<std::int32_t>(std::llabs(net)));
}

void RewindView::OnEnable() {
  // controller must be set before the view is enabled, or no totals arrive. OnDisable cuts the
  // link, which captures this.
  if (controller) likesLink_ = controller->onLikesChanged.Connect([this](std::int32_t net) { OnLikesChanged(net); });
  if (RewindViewLikeButton* like = addButton.Get()) like->WarmDigits();
  if (RewindViewLikeButton* dislike = subButton.Get()) dislike->WarmDigits();
}

void RewindView::OnDisable() {
  likesLink_.Disconnect();
  StopAllRoutines();
  ResetCounter();
  // Set here because a fade that was just stopped can no longer restore it.
  if (ui::CanvasGroup* group = canvasGroup.Get()) group->interactable = true;
}

void RewindView::Update() {
  // Unscaled time keeps the votes going at the same pace whatever the time scale. With frames of
  // 0.03 s the timer runs out on the seventh, after 0.21 s.
  syncTimer -= Engine::Current().Time().unscaledDeltaTime;
  if (syncTimer > 0) return;
  // The magnitude goes as the count, its sign as "good". Sent at once from the view's buffer: a vote five times
  // a second takes no memory.
  NetworkCommand::PlayerVoteV2::WriteV3(counter >= 0, counter, voteText_);
  NetworkManager::SendGameCommand(voteText_);
  // Cleared right after sending, so each tap goes out in one command only. With no taps a count of
  // 0 is still sent.
  counter = 0;
  syncTimer = syncInterval;
}

} // namespace qb
