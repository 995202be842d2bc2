// The start menu.
#include "lobby/StartMenuView.h"

#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/UIViewTransitionManager.h"
#include "online/FriendListContainer.h"
#include "platform/store_sdk/StoreSdk.h"
#include "shell/AgeTipsWindow.h"
#include "shell/AgreementWindows.h"
#include "shell/DrawGameSettings.h"
#include "shell/FirstRunTexts.h"
#include "shell/PrivacyBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

namespace {

constexpr float kShakeSeconds = 0.25f;
constexpr float kShakeStrength = 30;
constexpr int kShakeVibrato = 30;
constexpr float kShakeRandomness = 90;

// Entries share their anchor, width and height, so callers choose just the height on the card and
// the colour; Build spaces them 160 apart, from 120 down to -360.
ui::Button& Entry(GameObject& card, const char* name, const char* caption, float y, Color color) {
  return UiFactory::CreateButton(card, name, caption, {0.5f, 0.5f}, {0, y}, {640, theme::kControlHeight}, color);
}

} // namespace

StartMenuView& StartMenuView::Build(GameObject& canvas, UIViewTransitionManager& manager, AgreementWindows& agreement,
                                    AgeTipsWindow& ageTips, WorkShopView& workShop) {
  GameObject& object = UiFactory::CreateStretched(canvas, "StartMenu");
  object.SetActive(false); // wired up before it wakes
  object.AddComponent<ui::CanvasGroup>();
  StartMenuView& view = object.AddComponent<StartMenuView>();
  view.transitionManager = &manager;
  view.workShopView = &workShop;
  ui::Image& panel = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                                            {1080 - 2 * theme::kSpaceLarge, 1600});
  GameObject& card = panel.gameObject();
  GameObject& heading = UiFactory::CreateObject(card, "Title", {0.5f, 1}, {0, -140}, {900, 120});
  UiFactory::CreateLabel(heading, "Text", "Quibbo", theme::kFontTitle, theme::kInk).SetFontWeight(FontWeight::Bold);

  ui::Button& start = Entry(card, "StartGame", "开始游戏", 120, theme::kPrimary);
  ui::Button& friends = Entry(card, "Friends", "好友", -40, theme::kSecondary);
  ui::Button& appearance = Entry(card, "Appearance", "装扮", -200, theme::kSecondary);
  ui::Button& workShopButton = Entry(card, "WorkShop", "词库工坊", -360, theme::kSecondary);
  view.startButton = &start;
  // `view` is a reference to the component, so the handlers stay usable after Build returns. The
  // connections are kept in the view itself, next to the state the handlers use.
  view.links_.push_back(start.onClick.Connect([&view] { view.OnStartGameClicked(); }));
  view.links_.push_back(friends.onClick.Connect([&view] { view.OnShowFriendListClicked(); }));
  view.links_.push_back(appearance.onClick.Connect([&view] { view.OnShowAppearanceButtonClicked(); }));
  view.links_.push_back(workShopButton.onClick.Connect([&view] { view.OnWorkShopClicked(); }));
  // Just these four go into the list that the start-up hides. The community links, the agreement
  // line and the two small buttons below are left out of it.
  for (ui::Button* entry : {&start, &friends, &appearance, &workShopButton})
    view.entryButtons.emplace_back(&entry->gameObject());

  // The badge of pending friend requests, on the friends button's top-right corner.
  ui::Image& badge =
      UiFactory::CreatePanel(friends.gameObject(), "RequestNote", theme::kDanger, 32, {1, 1}, {-10, -10}, {64, 64});
  // The badge overlaps the corner of the friends button, so it must not catch taps meant for that
  // button.
  badge.raycastTarget = false;
  view.friendRequestNote = &badge.gameObject();
  view.friendRequestNoteCountText =
      &UiFactory::CreateLabel(badge.gameObject(), "Count", "", theme::kFontSmall, theme::kInkOnPrimary);
  badge.gameObject().SetActive(false);

  // The community links.
  ui::Button& forum =
      UiFactory::CreateButton(card, "Forum", "论坛", {0.5f, 0.5f}, {-170, -500}, {300, 100}, theme::kAccent);
  ui::Button& group =
      UiFactory::CreateButton(card, "ChatGroup", "玩家群", {0.5f, 0.5f}, {170, -500}, {300, 100}, theme::kAccent);
  view.links_.push_back(forum.onClick.Connect([&view] { view.OpenBbs(); }));
  view.links_.push_back(group.onClick.Connect([&view] { view.JoinQQGroup(); }));

  // The agreement line: the tick box with its glow, and the links to the two pages.
  GameObject& line = UiFactory::CreateObject(card, "Privacy", {0.5f, 0.5f}, {0, -620}, {900, 90});
  view.privacyCanvasGroup = &line.AddComponent<ui::CanvasGroup>();
  view.privacyRectTransform = &UiFactory::Rect(line);
  // At 84 units against the toggle's 70, with the same centre, the glow shows as a rim 7 units
  // wide on each side of the box.
  ui::Image& glow = UiFactory::CreatePanel(line, "Glow", theme::kAccent, 20, {0, 0.5f}, {45, 0}, {84, 84});
  glow.raycastTarget = false;
  view.toggleGlow = &glow;
  view.privacyToggle = &UiFactory::CreateToggle(line, "Toggle", "", {0, 0.5f}, {45, 0}, {70, 70});
  // The holder is placed by its centre: 100 is the left edge of the text and 390 is half of its
  // 780 width. The toggle ends at 45 + 35 = 80, which leaves a gap of 20.
  GameObject& textHolder = UiFactory::CreateObject(line, "Text", {0, 0.5f}, {100 + 390, 0}, {780, 90});
  ui::Label& text = UiFactory::CreateLabel(textHolder, "Text", FirstRunTexts::Get().privacyBar, theme::kFontSmall,
                                           theme::kInk, ui::HorizontalAlignment::Left);
  text.SetRichText(true);
  textHolder.AddComponent<PrivacyBar>().text = &text;

  // The in-app agreement and the age tips.
  ui::Button& agreementButton = UiFactory::CreateButton(card, "Agreement", "用户协议", {0.5f, 0.5f}, {-170, -730},
                                                        {300, 80}, theme::kSurfaceSunken);
  ui::Button& tipsButton =
      UiFactory::CreateButton(card, "AgeTips", "适龄提示", {0.5f, 0.5f}, {170, -730}, {300, 80}, theme::kSurfaceSunken);
  for (ui::Button* small : {&agreementButton, &tipsButton})
    if (auto* caption = small->gameObject().GetComponentInChildren<ui::Label>(true)) caption->color = theme::kInk;
  // Neither of these two handlers asks for the tick, so the texts can be read before agreeing.
  // They capture the windows given to Build by reference, so both windows must outlive the
  // connections.
  view.links_.push_back(agreementButton.onClick.Connect([&agreement] { agreement.Show(); }));
  view.links_.push_back(tipsButton.onClick.Connect([&ageTips] { ageTips.Show(); }));

  // The status line the start-up writes, in the entries' place.
  GameObject& status = UiFactory::CreateObject(card, "LaunchingText", {0.5f, 0.5f}, {0, -40}, {900, 100});
  view.launchingTextRoot = &status;
  view.launchingText = &UiFactory::CreateLabel(status, "Text", "", theme::kFontBody, theme::kInkMuted);
  status.SetActive(false);
  // Activation comes last because Awake reads `privacyToggle` and OnEnable reads the badge
  // handles. Were they still unset, the null checks would skip the work and the stored tick would
  // not be restored.
  object.SetActive(true);
  return view;
}

// Restores the tick from the settings without raising the toggle's change event. A missing key
// reads as 0, and a value other than 1 leaves the box unticked.
void StartMenuView::Awake() {
  if (ui::Toggle* toggle = privacyToggle.Get())
    toggle->SetIsOnWithoutNotify(SettingsStore::Current().GetInt(kAgreedKey, 0) == 1);
}

// Zero and negative counts give "", which OnEnable takes as the sign to hide the badge. 5 gives
// "5", and 150 is capped to "99" with no mark that it was cut.
std::string StartMenuView::BadgeText(int pendingRequests) {
  if (pendingRequests <= 0) return {};
  return std::to_string(std::min(pendingRequests, kMaxBadgeCount));
}

// The count is read when the menu is enabled and not in Update, so a request that arrives while
// the menu is open does not change the badge here. The agreement line is refreshed at once rather
// than left to the first Update.
void StartMenuView::OnEnable() {
  const std::string count = BadgeText(FriendListContainer::GetPendencyCount());
  if (GameObject* note = friendRequestNote.Get()) note->SetActive(!count.empty());
  if (ui::Label* number = friendRequestNoteCountText.Get(); number && !count.empty()) number->SetText(count);
  RefreshAgreementLine();
}

// Polling each frame picks up changes to the start button and the tick box without handlers for
// either.
void StartMenuView::Update() { RefreshAgreementLine(); }

void StartMenuView::RefreshAgreementLine() {
  ui::Button* start = startButton.Get();
  const bool startShown = start && start->isActiveAndEnabled() && start->IsInteractable();
  // The line is hidden through its alpha and its object stays active. It follows the start button,
  // so it disappears while that button is hidden or not interactable.
  if (ui::CanvasGroup* line = privacyCanvasGroup.Get()) line->alpha = startShown ? 1 : 0;
  ui::Image* glow = toggleGlow.Get();
  if (!glow) return;
  // A missing toggle counts as unticked, as it does in ForceUserPrivacyAgreement.
  const bool ticked = privacyToggle && privacyToggle->isOn();
  glow->gameObject().SetActive(!ticked);
  // The absolute sine swings the glow between 0 and 1 once every pi seconds: it is 0 at 0 s, 1 at
  // about 1.57 s and 0 again at about 3.14 s.
  if (!ticked) glow->color.a = static_cast<float>(std::abs(std::sin(Engine::Current().Time().timeSinceLevelLoad)));
}

// Stops a shake that is still running, so it does not go on moving the line of a disabled menu.
void StartMenuView::OnDisable() {
  if (ui::RectTransform* line = privacyRectTransform.Get()) tween::KillTweensOf(line);
}

// The gate in front of the four entries. The agreement is stored here, when an entry is used, and
// not when the box is ticked, so a tick with no entry pressed afterwards is not remembered.
bool StartMenuView::ForceUserPrivacyAgreement() {
  if (ui::Toggle* toggle = privacyToggle.Get(); toggle && toggle->isOn()) {
    SettingsStore& store = SettingsStore::Current();
    store.SetInt(kAgreedKey, 1);
    store.Save();
    return true;
  }
  if (ui::RectTransform* line = privacyRectTransform.Get()) {
    // Quick repeated taps would otherwise leave several shakes writing the same anchored position,
    // so the running one is ended before the next starts.
    tween::KillTweensOf(line, true);
    tween::Shake(
        line,
        [line] {
          // The tween works on three components but the anchored position has two: z is read as 0,
          // given no strength and dropped again on writing.
          const Vector2 p = line->anchoredPosition();
          return Vector3{p.x, p.y, 0};
        },
        [line](Vector3 p) {
          line->SetAnchoredPosition({p.x, p.y});
        },
        kShakeSeconds, {kShakeStrength, kShakeStrength, 0}, kShakeVibrato, kShakeRandomness, true);
  }
  return false;
}

void StartMenuView::OnStartGameClicked() {
  // The agreement check must stay on the left of the `&&`: it stores the agreement or shakes the
  // line even when there is no transition manager. The two handlers below rely on the same order.
  if (ForceUserPrivacyAgreement() && transitionManager) transitionManager->TransitionFromStartMenuToRoomList();
}

void StartMenuView::OnShowFriendListClicked() {
  if (ForceUserPrivacyAgreement() && transitionManager) transitionManager->TransitionFromStartMenuToFriendListMenu();
}

void StartMenuView::OnShowAppearanceButtonClicked() {
  if (ForceUserPrivacyAgreement() && transitionManager) transitionManager->TransitionFromStartMenuToAppearanceMenu();
}

// Unlike the other three entries, this one does not go through the transition manager; the
// workshop is opened directly.
void StartMenuView::OnWorkShopClicked() {
  if (ForceUserPrivacyAgreement())
    if (WorkShopView* workShop = workShopView.Get()) workShop->Open();
}

void StartMenuView::OpenBbs() { store::StoreSdk::OpenPageDetail(store::StoreSdk::kForumPage); }

void StartMenuView::JoinQQGroup() {
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  // Without settings the call is still made, with an empty key.
  store::StoreSdk::JoinGroup(settings ? settings->QQGroupKey : std::string());
}

} // namespace qb
