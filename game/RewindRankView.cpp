// The Final stage's ranking and the way back to the waiting room.
#include "game/RewindRankView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/GameStateJson.h"
#include "game/StageWidgets.h"
#include "room/BackToRoom.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "room/UserSharedBooleanMask.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace qb {

using ui::UiFactory;
namespace theme = ui::theme;

namespace {

constexpr float kListTop = 1500; // the list's top edge above the card's bottom
using StageWidgets::kCardWidth;

// Made hidden and at the card's bottom edge: OnAboutToFadeInt decides which headers appear and at
// what height, depending on the places taken.
GameObject& Header(GameObject& card, const char* name, const char* caption, Color color) {
  GameObject& header = UiFactory::CreateObject(card, name, {0.5f, 0}, {0, 0}, {kCardWidth - 80, RewindRankView::kHeaderHeight});
  UiFactory::CreatePanel(header, "Band", color, theme::kRadiusSmall, {0.5f, 0.5f}, {0, 0},
                         {kCardWidth - 80, RewindRankView::kHeaderHeight - 8});
  UiFactory::CreateLabel(header, "Text", caption, theme::kFontCaption, theme::kInk);
  header.SetActive(false);
  return header;
}

RewardRankNode& Row(GameObject& card, std::size_t i) {
  GameObject& object = UiFactory::CreateObject(card, "Row" + std::to_string(i), {0.5f, 0}, {0, 0},
                                               {kCardWidth - 80, RewindRankView::kRowHeight});
  RewardRankNode& node = object.AddComponent<RewardRankNode>();
  UiFactory::CreatePanel(object, "Back", theme::kSurfaceSunken, theme::kRadius, {0.5f, 0.5f}, {0, 0},
                         {kCardWidth - 80, RewindRankView::kRowHeight - 10});
  node.head = &AvatarUI::Create(object, "Head", {0, 0.5f}, {70, 0}, {88, 88});
  GameObject& name = UiFactory::CreateObject(object, "Name", {0, 0.5f}, {400, 0}, {500, 80});
  node.nameText = &UiFactory::CreateLabel(name, "Text", "", theme::kFontBody, theme::kInk, ui::HorizontalAlignment::Left);
  // The good and the bad icon share one spot; SyncPlayerInfo shows exactly one of them.
  node.good = &UiFactory::CreatePanel(object, "Good", theme::kAccent, 20, {1, 0.5f}, {-230, 0}, {40, 40}).gameObject();
  node.bad = &UiFactory::CreatePanel(object, "Bad", theme::kInkMuted, 20, {1, 0.5f}, {-230, 0}, {40, 40}).gameObject();
  GameObject& cups = UiFactory::CreateObject(object, "Cups", {1, 0.5f}, {-110, 0}, {160, 80});
  node.cupText = &UiFactory::CreateLabel(cups, "Text", "", theme::kFontBody, theme::kInk);
  object.SetActive(false);
  return node;
}

} // namespace

void RewardRankNode::SyncPlayerInfo(const std::string& userName, const std::string& avatar, std::int32_t cupCount,
                                    bool offline) {
  if (AvatarUI* ui = head.Get()) {
    ui->Setup(AvatarRepresent(avatar));
    ui->SetGrayscale(offline);
  }
  if (ui::Label* label = nameText.Get()) label->SetText(userName.empty() ? "未知玩家" : ui::EscapeRichText(userName));
  // Zero counts as good: 0 cups show "x0" with the good icon, -3 show "x3" with the bad one, so
  // the icon alone carries the sign.
  if (GameObject* icon = good.Get()) icon->SetActive(cupCount >= 0);
  if (GameObject* icon = bad.Get()) icon->SetActive(cupCount < 0);
  // Widened first, because the magnitude of the lowest 32-bit value does not fit in 32 bits.
  if (ui::Label* label = cupText.Get()) label->SetText(fmt::format("x{}", std::llabs(static_cast<long long>(cupCount))));
}

RewindRankView& RewindRankView::Build(GameObject& canvas, ui::EventSystem& input) {
  GameObject& object = UiFactory::CreateStretched(canvas, "RewindRankView");
  RewindRankView& view = object.AddComponent<RewindRankView>();
  // The event system and the canvas group are inherited members. They are set by hand here, as
  // this view is not made through StageWidgets::CreateView.
  view.eventSystem = &input;
  view.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  ui::Image& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                           {0, 80}, {kCardWidth, 1640});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -90}, {900, 100});
  UiFactory::CreateLabel(title, "Text", "本局排名", theme::kFontTitle, theme::kInk);
  view.number1 = &Header(card.gameObject(), "Number1", "第一名", theme::kAccent);
  view.number2 = &Header(card.gameObject(), "Number2", "第二名", theme::kBorder);
  view.number3 = &Header(card.gameObject(), "Number3", "第三名", Color::FromHex(0xE8B48AFF));
  view.number4 = &Header(card.gameObject(), "Number4", "其他", theme::kSurfaceSunken);
  for (std::size_t i = 0; i < kRows; ++i) view.rankNodes.push_back(&Row(card.gameObject(), i));
  ui::Button& back = UiFactory::CreateButton(card.gameObject(), "Back", "返回房间", {0.5f, 0}, {0, 110},
                                             {640, theme::kControlHeight}, theme::kPrimary);
  view.links.push_back(back.onClick.Connect([&view] { view.OnBackClicked(); }));
  view.waitingView = &RoundWaitingView::Build(card.gameObject(), 260);
  object.SetActive(false);
  return view;
}

std::vector<std::pair<Score, int>> RewindRankView::Rank(const GameStateJson& state) {
  std::vector<Score> scores;
  for (const auto& [player, cups] : state.Scores) scores.push_back({player, cups});
  // A stable sort, so players with equal cups keep the order they have in state.Scores.
  std::stable_sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) { return a.score > b.score; });
  std::vector<std::pair<Score, int>> ranked;
  int tier = 0;
  std::int32_t previous = std::numeric_limits<std::int32_t>::max();
  for (Score& s : scores) {
    // Equal scores share a tier and the next lower one takes the following number, with no gap:
    // cups 9, 7, 7, 4 give tiers 1, 2, 2, 3. `previous` starts at the largest value so that a
    // lower first score opens tier 1.
    if (s.score < previous) ++tier;
    previous = s.score;
    ranked.emplace_back(std::move(s), tier);
  }
  return ranked;
}

Routine RewindRankView::OnAboutToFadeInt(const GameStateJson& state) {
  const std::vector<std::pair<Score, int>> ranked = Rank(state);
  GameObject* headers[] = {number1.Get(), number2.Get(), number3.Get(), number4.Get()};
  // All headers are hidden first, since an earlier ranking may have used places that this one does
  // not.
  for (GameObject* h : headers)
    if (h) h->SetActive(false);
  // Top to bottom: each place's header, then its rows; places 4 and below share the last header.
  float y = kListTop;
  int shownHeader = 0;
  for (std::size_t i = 0; i < rankNodes.size(); ++i) {
    RewardRankNode* node = rankNodes[i].Get();
    if (!node) continue;
    // Rows beyond the number of players are hidden. Players beyond the twelve rows are not shown,
    // as the loop runs over the rows.
    if (i >= ranked.size()) {
      node->gameObject().SetActive(false);
      continue;
    }
    const auto& [score, tier] = ranked[i];
    const int header = std::min(tier, 4);
    // A header is shown only when the place changes, which works because the entries are sorted.
    // Tiers start at 1, so 0 can stand for no header yet, and header - 1 is an index from 0 to 3.
    if (header != shownHeader) {
      shownHeader = header;
      if (GameObject* h = headers[header - 1]) {
        h->SetActive(true);
        // `y` is the lower edge of what has been placed so far, and half a height is added back to
        // position each element. The first header takes it from 1500 to 1436 and sits at 1468; the
        // first row takes it to 1332 and sits at 1384.
        y -= kHeaderHeight;
        UiFactory::Rect(*h).SetAnchoredPosition({0, y + kHeaderHeight / 2});
      }
    }
    const auto [name, avatar] = UserInfo::GetPlayerNameAndIconSeed(score.player);
    node->SyncPlayerInfo(name, avatar, score.score, false);
    y -= kRowHeight;
    UiFactory::Rect(node->gameObject()).SetAnchoredPosition({0, y + kRowHeight / 2});
    node->gameObject().SetActive(true);
  }
  co_return;
}

Routine RewindRankView::FadeOut(float delay, float duration, bool disableEventSystem) {
  // The overlay goes before the fade is awaited. OnDisable hides it as well, for a view that is
  // switched off without a fade.
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Hide();
  Routine fade = FadeableView::FadeOut(delay, duration, disableEventSystem);
  co_await std::move(fade);
}

void RewindRankView::OnDisable() {
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Hide();
}

void RewindRankView::OnBackClicked() {
  if (RoundWaitingView* waiting = waitingView.Get()) waiting->Show(UserSharedBooleanType::BackToRoom);
  NetworkManager* network = NetworkManager::GetInstance();
  if (!network) return log::Warning("No network manager: the way back to the room is not sent");
  // The routine is started on the network manager, so it is not one of this view's own routines.
  // BackToRoom touches no member of the view, and should stay that way as long as it can outlast
  // it.
  network->StartRoutine(BackToRoom());
}

Routine RewindRankView::BackToRoom() {
  UserSharedBooleanMask mask(0);
  mask.Set(UserSharedBooleanType::BackToRoom, true);
  // The flag is awaited before the message is built and sent, which keeps the two in order. The
  // mask starts from 0, so it carries this one flag alone.
  Routine flag = NetworkManager::ChangePlayerProperties(mask, false, nullptr, nullptr);
  co_await std::move(flag);
  // Fetched only after the wait, during which the manager may have gone; in that case no message
  // is sent.
  NetworkManager* network = NetworkManager::GetInstance();
  if (!network) co_return;
  const std::string payload = NetworkCommand::BackToRoom::GetV3();
  Routine send = network->SendToServerV3(MsgId::C2S_GameMsg, std::vector<std::uint8_t>(payload.begin(), payload.end()));
  co_await std::move(send);
}

} // namespace qb
