// The starter's pick of a chain's best drawing.
#include "game/RewindChooseView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/GameStateController.h"
#include "game/GameStateJson.h"
#include "game/RoundSends.h"
#include "game/StageClock.h"
#include "game/StageWidgets.h"
#include "room/NetworkManager.h"
#include "room/OwnerVote.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

#include <fmt/format.h>

#include <cmath>

namespace qb {

using ui::UiFactory;
namespace theme = ui::theme;

namespace {

using StageWidgets::kCardWidth;
// SetSpacing derives column and row from a node's index with this, so six nodes make two rows. An
// odd number keeps the grid centred: the halving there is an integer division, which gives column
// factors -1, 0 and 1 for three.
constexpr int kColumns = 3;

RewindChooseNode& Node(GameObject& grid, std::size_t i, ui::ToggleGroup& group, RewindChooseView& view) {
  const Vector2 size = RewindChooseView::kNodeSize;
  GameObject& object = UiFactory::CreateObject(grid, "Node" + std::to_string(i), {0.5f, 1}, {0, 0}, size);
  RewindChooseNode& node = object.AddComponent<RewindChooseNode>();
  // 16 units larger than the back panel and centred with it, so a selected node shows a rim of 8
  // units on each side: 336 against 320.
  ui::Image& shadow = UiFactory::CreatePanel(object, "Selected", theme::kPrimary, theme::kRadius, {0.5f, 0.5f}, {},
                                             {size.x + 16, size.y + 16});
  // Of the node's graphics only the back panel stays a pointer target. The others opt out, so that
  // a tap on the picture or on a mark still reaches the toggle.
  shadow.raycastTarget = false;
  node.selectedShadow = &shadow.gameObject();
  ui::Image& back = UiFactory::CreatePanel(object, "Back", theme::kSurface, theme::kRadius, {0.5f, 0.5f}, {}, size);
  back.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  ui::Toggle& toggle = back.gameObject().AddComponent<ui::Toggle>();
  toggle.targetGraphic = &back;
  toggle.SetGroup(&group);
  node.interactionButton = &toggle;
  GameObject& pictureBox = UiFactory::CreateObject(back.gameObject(), "Picture", {0.5f, 0.5f}, {}, size - Vector2{24, 24});
  node.rawImage = &pictureBox.AddComponent<ui::RawImage>();
  node.rawImage->raycastTarget = false;
  ui::Image& unknown = UiFactory::CreatePanel(back.gameObject(), "Unknown", theme::kSurfaceSunken, 60, {0.5f, 0.5f}, {},
                                              {120, 120});
  unknown.raycastTarget = false;
  UiFactory::CreateLabel(unknown.gameObject(), "Text", "?", theme::kFontTitle, theme::kInkMuted).raycastTarget = false;
  node.unknownIcon = &unknown.gameObject();
  ui::Image& yours = UiFactory::CreatePanel(back.gameObject(), "Yours", theme::kSecondary, theme::kRadiusSmall, {0, 1},
                                            {70, -30}, {120, 48});
  yours.raycastTarget = false;
  UiFactory::CreateLabel(yours.gameObject(), "Text", "你的", theme::kFontSmall, theme::kInkOnPrimary).raycastTarget = false;
  node.yoursText = &yours.gameObject();
  ui::Image& winner = UiFactory::CreatePanel(object, "Winner", theme::kAccent, theme::kRadiusSmall, {0.5f, 0},
                                             {0, 10}, {200, 64});
  winner.raycastTarget = false;
  UiFactory::CreateLabel(winner.gameObject(), "Text", "本轮最佳", theme::kFontSmall, theme::kInk).raycastTarget = false;
  node.rewarded = &winner.gameObject();
  winner.gameObject().SetActive(false);
  // The view keeps the connection while the action holds a reference to the node, so a node must
  // not be destroyed on its own while the view's links remain.
  view.links.push_back(toggle.onValueChanged.Connect([&node](bool isOn) { node.OnToggleValueChanged(isOn); }));
  return node;
}

// A status panel with its caption and time bar, hidden.
GameObject& Status(GameObject& parent, const char* name, const char* caption, Handle<ui::Image>& bar, Color color) {
  ui::Image& panel = UiFactory::CreatePanel(parent, name, theme::kSurface, theme::kRadiusLarge, {0.5f, 0}, {0, 330},
                                            {kCardWidth, 360});
  panel.gameObject().AddComponent<ui::Shadow>().effectColor = theme::kShadow;
  // Null is for the panel of the finished pick: Build gives it a label of its own, whose text
  // depends on the winner.
  if (caption) {
    GameObject& box = UiFactory::CreateObject(panel.gameObject(), "Caption", {0.5f, 1}, {0, -80}, {900, 100});
    UiFactory::CreateLabel(box, "Text", caption, theme::kFontBody, theme::kInk);
  }
  bar = &StageWidgets::TimeBar(panel.gameObject(), "Time", {0.5f, 0}, {0, 50}, {860, 24}, color);
  panel.gameObject().SetActive(false);
  return panel.gameObject();
}

} // namespace

// --- RewindChooseNode ----------------------------------------------------------------------------------------------

void RewindChooseNode::SetRT(const std::string& userID, TexturePtr rt, bool clickable, bool isMine) {
  representingID = userID;
  // A fill takes the winner mark away, so MarkAsReward has to come after SetRT, as it does in
  // FillNodes.
  if (GameObject* mark = rewarded.Get()) mark->SetActive(false);
  // Taken before `rt` is moved into the image. Afterwards the pointer is empty, and the tests
  // below would take every picture for a missing one.
  const bool shown = rt != nullptr;
  if (ui::RawImage* image = rawImage.Get()) {
    image->texture = std::move(rt);
    image->SetEnabled(shown);
  }
  if (GameObject* icon = unknownIcon.Get()) icon->SetActive(!shown);
  // A node without a picture can't be picked, even by the starter. It becomes pickable when
  // FillNodes runs again and finds the picture in the cache.
  if (ui::Toggle* toggle = interactionButton.Get()) toggle->interactable = shown && clickable;
  if (GameObject* mark = yoursText.Get()) mark->SetActive(shown && isMine);
}

void RewindChooseNode::MarkAsReward() {
  GameObject* mark = rewarded.Get();
  if (!mark) return;
  mark->SetActive(true);
  // Set back to zero width and height each time, so a second fill in the same stage plays the
  // bounce from its start.
  mark->SetLocalScale({0, 0, 1});
  tween::To<Vector3>(mark, [mark] { return mark->localScale(); }, [mark](Vector3 s) { mark->SetLocalScale(s); },
                     Vector3{1, 1, 1}, 0.25f)
      .SetEase(Ease::OutBounce);
}

void RewindChooseNode::OnToggleValueChanged(bool isOn) {
  if (GameObject* shadow = selectedShadow.Get()) shadow->SetActive(isOn);
}

void RewindChooseNode::OnEnable() {
  if (GameObject* shadow = selectedShadow.Get()) shadow->SetActive(false);
}

void RewindChooseNode::OnDisable() {
  if (GameObject* shadow = selectedShadow.Get()) shadow->SetActive(false);
}

// --- RewindChooseView ----------------------------------------------------------------------------------------------

RewindChooseView& RewindChooseView::Build(GameObject& canvas, ui::EventSystem& input) {
  RewindChooseView& view = StageWidgets::CreateView<RewindChooseView>(canvas, "RewindChooseView", input);
  GameObject& object = view.gameObject();
  GameObject& loopBox = UiFactory::CreateObject(object, "Loop", {0.5f, 1}, {0, -110}, {400, 80});
  view.loopText = &UiFactory::CreateLabel(loopBox, "Text", "", theme::kFontBody, theme::kInkMuted);
  GameObject& questionBox = UiFactory::CreateObject(object, "Question", {0.5f, 1}, {0, -230}, {900, 120});
  view.questionText = &UiFactory::CreateLabel(questionBox, "Text", "", theme::kFontTitle, theme::kInk);
  view.questionText->SetFontWeight(FontWeight::Bold);
  GameObject& grid = UiFactory::CreateObject(object, "Grid", {0.5f, 1}, {0, -340}, {kCardWidth, 700});
  UiFactory::Rect(grid).Place({0.5f, 1}, {0, -340}, {kCardWidth, 700}, {0.5f, 1});
  view.layout = &grid;
  view.paintToggles = &grid.AddComponent<ui::ToggleGroup>();
  // Having no selection must be possible: FillNodes switches every toggle off, and Update keeps
  // the confirm button disabled until one is on.
  view.paintToggles->allowSwitchOff = true;
  // The order of `paints` matters: FillNodes pairs entry i with PaintsOwner[i], and SetSpacing
  // places it by the same i.
  for (std::size_t i = 0; i < kNodes; ++i) view.paints.push_back(&Node(grid, i, *view.paintToggles.Get(), view));
  view.SetSpacing(kSpreadSpacing);

  view.waitingStatus = &Status(object, "Waiting", "等待发起者选出本轮最佳", view.waitingBar, theme::kSecondary);
  view.rewardStatus = &Status(object, "Choosing", "选出你最喜欢的一幅", view.rewardBar, theme::kPrimary);
  ui::Button& confirm = UiFactory::CreateButton(*view.rewardStatus.Get(), "Confirm", "确定", {0.5f, 0.5f}, {0, -10},
                                                {480, theme::kControlHeight}, theme::kPrimary);
  view.rewardButton = &confirm;
  view.links.push_back(confirm.onClick.Connect([&view] { view.OnConfirmButtonClicked(); }));
  view.rewardedStatus = &Status(object, "Picked", nullptr, view.rewardProgress, theme::kAccent);
  GameObject& pickedBox = UiFactory::CreateObject(*view.rewardedStatus.Get(), "Name", {0.5f, 0.5f}, {0, 30}, {900, 220});
  view.rewardedUserNameText = &UiFactory::CreateLabel(pickedBox, "Text", "", theme::kFontBody, theme::kInk);
  view.rewardedUserNameText->SetWrap(true);
  return view;
}

void RewindChooseView::SetSpacing(Vector2 value) {
  spacing = value;
  for (std::size_t i = 0; i < paints.size(); ++i) {
    RewindChooseNode* node = paints[i].Get();
    if (!node) continue;
    const int column = static_cast<int>(i) % kColumns;
    const int row = static_cast<int>(i) / kColumns;
    // Signed arithmetic matters, as column 0 gives a negative factor. With kSpacing the step is
    // 320 + 26 = 346, so node 5 (column 2, row 1) lands at x = 346, y = -346 - 160 = -506. With
    // kSpreadSpacing its y is -1320 - 160 = -1480, while the top row stays at -160 and moves only
    // sideways.
    const float x = static_cast<float>(column - (kColumns - 1) / 2) * (kNodeSize.x + spacing.x);
    const float y = -static_cast<float>(row) * (kNodeSize.y + spacing.y) - kNodeSize.y / 2;
    UiFactory::Rect(node->gameObject()).SetAnchoredPosition({x, y});
  }
}

void RewindChooseView::ShowTexts(const GameStateJson& state) {
  // Each state shown opens the confirm action for one more pick, whatever was sent before.
  rewarded = false;
  if (ui::Label* label = questionText.Get()) label->SetText(ui::EscapeRichText(state.Question));
  if (ui::Label* label = loopText.Get()) label->SetText(fmt::format("{}/{}", state.NowLoop, state.TotalLoop));
  startUTC = state.StartUTC();
  duration = state.TotalTickTime;
}

void RewindChooseView::RefreshBars() {
  const float fraction = StageClock::RemainingFraction(StageClock::Remaining(startUTC, duration), duration);
  for (ui::Image* bar : {waitingBar.Get(), rewardBar.Get(), rewardProgress.Get()})
    if (bar) bar->fillAmount = fraction;
}

Routine RewindChooseView::OnAboutToFadeInt(const GameStateJson& state) {
  ShowTexts(state);
  // A spacing tween left running would overwrite the spread positions set next, from which
  // OnMyStateChanged starts the fly-in.
  tween::KillTweensOf(this);
  SetSpacing(kSpreadSpacing);
  RefreshBars();
  co_return;
}

std::vector<std::string> RewindChooseView::FillNodes(const GameStateJson& state, bool clickable) {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < paints.size(); ++i) {
    RewindChooseNode* node = paints[i].Get();
    if (!node) continue;
    if (ui::Toggle* toggle = node->interactionButton.Get()) toggle->SetIsOn(false);
    // A chain with fewer drawers leaves the last nodes over: with four owners, nodes 4 and 5 get
    // an empty id, show the placeholder and cannot be picked.
    if (i >= state.PaintsOwner.size()) {
      node->SetRT({}, nullptr, false, false);
      continue;
    }
    const std::string& drawer = state.PaintsOwner[i];
    bool exist = false;
    TexturePtr picture = stateController ? stateController->FetchRewindCache(drawer, &exist) : TexturePtr();
    // `exist`, not the picture, decides what is missing. Without a controller it stays false and
    // every drawer is listed, but OnMyStateChanged fetches only when there is a controller.
    if (!exist) missing.push_back(drawer);
    node->SetRT(drawer, std::move(picture), clickable, NetworkManager::IsMe(drawer));
    if (state.Stage == GameState::OwnerRatingConfirm && drawer == state.CurRate) node->MarkAsReward();
  }
  return missing;
}

Routine RewindChooseView::OnMyStateChanged(const GameStateJson& record) {
  const GameStateJson state = record; // kept past the waits below
  ShowTexts(state);
  tween::KillTweensOf(this, true);
  // Far from the resting spacing the nodes fly in; near it they only shake. From kSpreadSpacing
  // the distance is hypot(94, 974), about 979; with the nodes already at rest it is 0.
  if (std::hypot(spacing.x - kSpacing.x, spacing.y - kSpacing.y) > 10) {
    tween::To<Vector2>(this, [this] { return spacing; }, [this](Vector2 s) { SetSpacing(s); }, kSpacing, 0.5f)
        .SetEase(Ease::OutBounce);
  } else {
    tween::Shake(
        this, [this] { return Vector3{spacing.x, spacing.y, 0}; }, [this](Vector3 s) { SetSpacing({s.x, s.y}); },
        0.25f, {10, 10, 0}, 10, 90, true);
  }
  bool clickable = false;
  const bool confirmed = state.Stage == GameState::OwnerRatingConfirm;
  const bool choosing = !confirmed && NetworkManager::IsMe(state.StartPlayerID);
  if (confirmed) {
    SoundController::PlaySound(SoundController::SoundType::RewardCelebrate);
    if (ui::Label* label = rewardedUserNameText.Get())
      label->SetText("<size=50><color=#888888>" + ui::EscapeRichText(UserInfo::GetPlayerName(state.CurRate)) +
                     "</color></size><br>的大作获得本轮最佳");
  } else {
    clickable = choosing;
  }
  if (GameObject* panel = waitingStatus.Get()) panel->SetActive(!confirmed && !choosing);
  if (GameObject* panel = rewardStatus.Get()) panel->SetActive(choosing);
  if (GameObject* panel = rewardedStatus.Get()) panel->SetActive(confirmed);
  std::vector<std::string> missing = FillNodes(state, clickable);
  RefreshBars();
  // The nodes already show placeholders for what is missing, so the fetch can be skipped: with 1.5
  // seconds or less left they stay as they are.
  if (!missing.empty() && stateController && StageClock::Remaining(startUTC, duration) > kFetchMargin) {
    co_await stateController->MakeSureRewindCacheExist(missing);
    // Filled again from the same state, now that the cache may hold more. The returned list is
    // ignored, so a picture that is still absent is not asked for again here.
    FillNodes(state, clickable);
  }
}

void RewindChooseView::OnConfirmButtonClicked() {
  // Blocks further clicks while a pick is on its way and after it was sent. Both refusals below
  // put the flag back so that the player can choose another drawing; after SendPick it is
  // ShowTexts that clears it.
  if (rewarded) return;
  rewarded = true;
  std::string drawer;
  for (const Handle<RewindChooseNode>& handle : paints) {
    const RewindChooseNode* node = handle.Get();
    if (node && node->interactionButton.Get() && node->interactionButton->isOn()) {
      drawer = node->representingID;
      break;
    }
  }
  // Reached when no toggle is on or the selected node has no drawer. Update normally keeps the
  // button disabled in the first case.
  if (drawer.empty()) {
    log::Warning("不能给空玩家");
    rewarded = false;
    return;
  }
  if (NetworkManager::IsMe(drawer)) {
    SimpleAlertView::Show(2, "不能给自己投票！", false);
    rewarded = false;
    return;
  }
  StartRoutine(SendPick(std::move(drawer)));
}

Routine RewindChooseView::SendPick(std::string drawer) {
  if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
  const RoutineHandle sent = RoundSends::SendGameCommand(NetworkCommand::OwnerVote::Get(drawer).ToJsonText());
  co_await sent;
  // The circle is looked up again because its handle may have gone empty during the wait. The
  // release names the same owner as the request above.
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
}

// Once the view is off, nothing may go on moving its nodes: the spacing tween's actions hold
// `this`.
void RewindChooseView::OnDisable() {
  StopAllRoutines();
  tween::KillTweensOf(this);
}

void RewindChooseView::Update() {
  if (ui::Button* confirm = rewardButton.Get()) {
    ui::ToggleGroup* group = paintToggles.Get();
    // Checked each frame rather than on toggle events, so the button also follows the resets made
    // by FillNodes.
    confirm->interactable = group && group->AnyTogglesOn();
  }
  RefreshBars();
}

} // namespace qb
