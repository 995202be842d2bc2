// The rating view.
#include "game/RewindRateView.h"

#include "engine/core/GameObject.h"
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
#include "game/StageClock.h"
#include "game/StageWidgets.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"

namespace qb {

using ui::UiFactory;
namespace theme = ui::theme;

namespace {

using StageWidgets::kCardWidth;
// Fits the positions set in Build: cards at x -250 and 250 leave 30 units between them (500 -
// 470), and rows at y 340 and -300 leave 40 (640 - 600). A larger card needs other positions.
constexpr Vector2 kRateCard{470, 600};

ui::Label& Text(GameObject& parent, const char* name, Vector2 position, Vector2 size, float fontSize, Color color) {
  GameObject& box = UiFactory::CreateObject(parent, name, {0.5f, 0.5f}, position, size);
  ui::Label& label = UiFactory::CreateLabel(box, "Text", "", fontSize, color);
  label.SetWrap(true);
  label.raycastTarget = false;
  return label;
}

// The cards are all made at the centre and hidden. Their places depend on how many drawings the
// ranking holds, which is known only in OnAboutToFadeInt.
RewindRatePaint& RateCard(GameObject& parent, std::size_t i) {
  ui::Image& card = UiFactory::CreatePanel(parent, "Card" + std::to_string(i), theme::kSurface, theme::kRadiusLarge,
                                           {0.5f, 0.5f}, {0, 0}, kRateCard);
  card.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  RewindRatePaint& rate = card.gameObject().AddComponent<RewindRatePaint>();
  GameObject& pictureBox = UiFactory::CreateObject(card.gameObject(), "Picture", {0.5f, 1}, {0, -225}, {420, 420});
  rate.paint = &pictureBox.AddComponent<ui::RawImage>();
  rate.paint->raycastTarget = false;
  rate.avatarUI = &AvatarUI::Create(card.gameObject(), "Avatar", {0, 0}, {75, 85}, {110, 110});
  GameObject& nameBox = UiFactory::CreateObject(card.gameObject(), "Name", {0, 0}, {250, 115}, {240, 60});
  rate.userNameText = &UiFactory::CreateLabel(nameBox, "Text", "", theme::kFontSmall, theme::kInk,
                                              ui::HorizontalAlignment::Left);
  UiFactory::CreatePanel(card.gameObject(), "Like", theme::kAccent, 18, {0, 0}, {150, 50}, {36, 36});
  GameObject& countBox = UiFactory::CreateObject(card.gameObject(), "Count", {0, 0}, {260, 50}, {180, 60});
  rate.counterText = &UiFactory::CreateLabel(countBox, "Text", "", theme::kFontCaption, theme::kInk,
                                             ui::HorizontalAlignment::Left);
  card.gameObject().SetActive(false);
  return rate;
}

} // namespace

void RewindRatePaint::SetupAndActive(const std::string& avatar, const std::string& userName, std::int32_t goodCount,
                                     TexturePtr texture) {
  if (AvatarUI* ui = avatarUI.Get()) ui->Setup(AvatarRepresent(avatar));
  if (ui::Label* label = userNameText.Get()) label->SetText(ui::EscapeRichText(userName));
  if (ui::Label* label = counterText.Get()) label->SetText(std::to_string(goodCount));
  if (ui::RawImage* image = paint.Get()) {
    // Tested before the move below, which empties `texture`. Without a picture the image is
    // switched off and the card keeps its name and count.
    image->SetEnabled(texture != nullptr);
    image->texture = std::move(texture);
  }
  gameObject().SetActive(true);
}

void RewindRatePaint::Hide() { gameObject().SetActive(false); }

RewindRateView& RewindRateView::Build(GameObject& canvas, ui::EventSystem& input) {
  RewindRateView& view = StageWidgets::CreateView<RewindRateView>(canvas, "RewindRateView", input);
  GameObject& object = view.gameObject();
  ui::Button& back = UiFactory::CreateButton(object, "Back", "离开", {0, 1}, {150, -110}, {220, 100},
                                             theme::kSurfaceSunken);
  view.links.push_back(back.onClick.Connect([&view] { view.OnBackButtonClicked(); }));
  view.progressBar = &StageWidgets::TimeBar(object, "Progress", {0.5f, 1}, {90, -110}, {640, 28}, theme::kPrimary);

  // The chain's ending.
  ui::Image& ending = UiFactory::CreatePanel(object, "Ending", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                             {0, -40}, {kCardWidth, 1500});
  ending.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  // The ending and the best drawings overlap on the screen. Each has its own canvas group, so that
  // ShowPanels can fade one out before the other comes in.
  view.answerGroup = &ending.gameObject().AddComponent<ui::CanvasGroup>();
  view.questionText = &Text(ending.gameObject(), "Question", {0, 620}, {900, 120}, theme::kFontTitle, theme::kInk);
  view.questionText->SetFontWeight(FontWeight::Bold);
  view.finalUserNameText = &Text(ending.gameObject(), "From", {0, 510}, {900, 80}, theme::kFontBody, theme::kInk);
  GameObject& frame = UiFactory::CreateObject(ending.gameObject(), "Paint", {0.5f, 0.5f}, {0, -90}, {860, 860});
  view.paint = &frame;
  view.paintRT = &frame.AddComponent<ui::RawImage>();
  view.paintRT->raycastTarget = false;
  // The answer lies over the area of the picture frame; OnAboutToFadeInt activates one of the two,
  // by EndWithPainting.
  view.answerText = &Text(ending.gameObject(), "Answer", {0, -40}, {900, 400}, theme::kFontTitle, theme::kInk);

  // The best-voted drawings.
  GameObject& best = UiFactory::CreateStretched(object, "Best");
  view.paintGroup = &best.AddComponent<ui::CanvasGroup>();
  GameObject& title = UiFactory::CreateObject(best, "Title", {0.5f, 1}, {0, -260}, {900, 100});
  UiFactory::CreateLabel(title, "Text", "本轮最受欢迎", theme::kFontTitle, theme::kInk).SetFontWeight(FontWeight::Bold);
  for (std::size_t i = 0; i < 3; ++i) view.paints.push_back(&RateCard(best, i));
  // One list per number of cards, indexed by rank: of three cards, the first stands above the
  // other two.
  view.localPosIfOnly1 = {{0, 100}};
  view.localPosIfOnly2 = {{-250, 100}, {250, 100}};
  view.localPosIfOnly3 = {{0, 340}, {-250, -300}, {250, -300}};
  return view;
}

Routine RewindRateView::OnAboutToFadeInt(const GameStateJson& record) {
  const GameStateJson state = record; // kept past the waits below
  // Both groups go transparent before the first wait, so that nothing of an earlier chain shows
  // while pictures load and the fades of ShowPanels start from 0.
  if (ui::CanvasGroup* group = answerGroup.Get()) group->alpha = 0;
  if (ui::CanvasGroup* group = paintGroup.Get()) group->alpha = 0;
  std::vector<std::string> ranked;
  for (const VoteV2Info& entry : state.ChainRank)
    if (entry.PlayerId) ranked.push_back(*entry.PlayerId);
  // The cards below only read the cache, so the pictures have to be fetched first. Entries without
  // a player id have nothing to ask for and are left out.
  if (stateController) co_await stateController->MakeSureRewindCacheExist(ranked);

  const std::string last = state.ThisPlayerID.value_or("");
  std::shared_ptr<RoomPlayerRecord> info;
  // The name is escaped here, before it is set between colour tags below, so markup in it stays
  // plain text. A player who is not found gets a fixed text.
  const std::string name =
      NetworkManager::TryFindPlayerInfo(last, info) ? ui::EscapeRichText(info->name) : std::string("未知玩家");
  if (ui::Label* label = questionText.Get()) label->SetText(ui::EscapeRichText(state.Question));
  startServerUTC = state.StartUTC();
  totalDuration = state.TotalTickTime;
  if (state.EndWithPainting) {
    // The last drawer need not be among the ranked players, so this picture is asked for
    // separately.
    std::vector<std::string> drawer{last};
    if (stateController) co_await stateController->MakeSureRewindCacheExist(drawer);
    if (ui::Label* label = finalUserNameText.Get()) label->SetText("来自<color=#888888>" + name + "</color>的最终绘画");
    if (GameObject* panel = paint.Get()) panel->SetActive(true);
    if (ui::RawImage* image = paintRT.Get()) {
      image->texture = stateController ? stateController->FetchRewindCache(last, false) : TexturePtr();
      image->SetEnabled(image->texture != nullptr);
    }
    if (ui::Label* label = answerText.Get()) label->gameObject().SetActive(false);
  } else {
    if (ui::Label* label = finalUserNameText.Get()) label->SetText("来自<color=#888888>" + name + "</color>的最终回答");
    if (GameObject* panel = paint.Get()) panel->SetActive(false);
    if (ui::Label* label = answerText.Get()) {
      label->gameObject().SetActive(true);
      label->SetText("<size=75%><color=#BABABA>最终回答</color></size><br>" + ui::EscapeRichText(state.FinalAnswer));
    }
  }

  cachedChainRanks = state.ChainRank;
  const std::size_t n = cachedChainRanks.size();
  // Any count other than 1 or 2 takes the layout for three: with none, each card is hidden; with
  // five, the loop over the three cards shows the first three.
  const std::vector<Vector2>& positions = n == 1 ? localPosIfOnly1 : n == 2 ? localPosIfOnly2 : localPosIfOnly3;
  for (std::size_t i = 0; i < paints.size(); ++i) {
    RewindRatePaint* card = paints[i].Get();
    if (!card) continue;
    if (i >= n) {
      card->Hide();
      continue;
    }
    const VoteV2Info& entry = cachedChainRanks[i];
    // An entry without an id still takes its card, with an empty id for the lookups, so the vote
    // counts stay at their ranks.
    const std::string player = entry.PlayerId.value_or("");
    const auto [playerName, avatar] = UserInfo::GetPlayerNameAndIconSeed(player);
    if (i < positions.size()) UiFactory::Rect(card->gameObject()).SetAnchoredPosition(positions[i]);
    card->SetupAndActive(avatar, playerName, entry.good,
                         stateController ? stateController->FetchRewindCache(player, false) : TexturePtr());
  }
}

void RewindRateView::OnBackButtonClicked() {
  // Runs on this view, so OnDisable stops it together with ShowPanels.
  StartRoutine(LeaveGameEarly(*this, errorDialog.Get(), circle.Get(),
                              "您确定要提前离开游戏吗？<br>此时离开您将无法获取游戏积分奖励。", std::nullopt));
}

// The panel sequence starts anew each time the view is enabled; OnDisable stops the one before it.
void RewindRateView::OnEnable() { StartRoutine(ShowPanels()); }

Routine RewindRateView::ShowPanels() {
  ui::CanvasGroup* ending = answerGroup.Get();
  ui::CanvasGroup* best = paintGroup.Get();
  if (!ending || !best) co_return;
  // Each fade is awaited, so the ending is fully gone before the best drawings appear. Those then
  // stay up until OnAboutToFadeInt sets both groups back to 0.
  co_await ui::DOFade(*ending, 1, kPanelFade);
  co_await WaitForSecondsRealtime(kEndingSeconds);
  co_await ui::DOFade(*ending, 0, kPanelFade);
  co_await ui::DOFade(*best, 1, kPanelFade);
}

void RewindRateView::OnDisable() {
  // Stopped before the fades are killed, so that an ended fade cannot lead on to the next step of
  // ShowPanels. The fades run on the canvas groups, not on the view, and so need their own kill.
  StopAllRoutines();
  if (ui::CanvasGroup* group = answerGroup.Get()) tween::KillTweensOf(group);
  if (ui::CanvasGroup* group = paintGroup.Get()) tween::KillTweensOf(group);
  cachedChainRanks.clear();
}

void RewindRateView::Update() {
  // Worked out each frame from the stage's start time rather than counted down, so a late frame
  // adds no drift.
  if (ui::Image* bar = progressBar.Get())
    bar->fillAmount = StageClock::RemainingFraction(StageClock::Remaining(startServerUTC, totalDuration), totalDuration);
}

} // namespace qb
