// The view manager: menu slides, the stage-to-view table and the stage switch.
#include "game/UIViewTransitionManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTweens.h"
#include "game/ChatView.h"
#include "game/GameStateController.h"
#include "shell/ConnectionCircle.h"
#include "shell/FadeableView.h"
#include "shell/FloatingBackground.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

#include <array>

namespace qb {

namespace {

// Moves the scene between menus and stage views with coroutines that await one animation after
// another. Stage switches ask LookUp for the view and the chat rule, fade out what does not
// belong, then hand the record to the target. Menu changes start MenuTransition or
// RoomSettingsSlide through StartMenuAnimation and return at once; both routines switch input off
// first and on again at their end. An opening of the friend list may instead be parked in
// friendListNotReadyMark, which Update resolves.
constexpr float kStageFade = 0.25f;
constexpr float kChatFade = 0.1f;
// Shorter than the slide it runs beside, so a leaving menu is fully transparent after 0.35 s of
// its 0.5 s move.
constexpr float kMenuAlpha = 0.35f;
constexpr float kMenuMove = 0.5f;
constexpr float kMenuOffset = 2000;

} // namespace

// Several stages share one view. Going from Choosing to Painting therefore keeps paintView on
// screen, and going from Prepare to PrepareTick only takes the chat away. An unknown value gives
// an empty handle with the chat not allowed, which makes SwitchGameState clear the screen.
UIViewTransitionManager::StageView UIViewTransitionManager::LookUp(GameState stage) const {
  switch (stage) {
  case GameState::Prepare: return {readyList, true};
  case GameState::PrepareTick: return {readyList, false};
  case GameState::Choosing:
  case GameState::Painting:
  case GameState::Answering: return {paintView, false};
  case GameState::Rewinding: return {rewindView, true};
  case GameState::Rating: return {rewindRateView, true};
  case GameState::OwnerRating:
  case GameState::OwnerRatingConfirm: return {rewindChooseView, true};
  case GameState::Final: return {rewindRankView, true};
  }
  return {};
}

void UIViewTransitionManager::SetInput(bool on) {
  if (ui::EventSystem* input = eventSystem.Get()) input->SetEnabled(on);
}

// Accepts null, so callers can pass the result of a handle's Get directly.
bool UIViewTransitionManager::IsShown(FadeableView* view) { return view && view->gameObject().activeSelf(); }

// --- Game views ---------------------------------------------------------------------------------------------------

Routine UIViewTransitionManager::SwitchGameState(GameStateJson nowGameState) {
  const StageView stage = LookUp(nowGameState.Stage);
  FadeableView* target = stage.view.Get();
  if (AgeTipsWindow* tips = ageTipsWindow.Get()) tips->Hide();

  // The chat leaves before the views change and, further down, comes back only after the new view
  // has its record.
  if (!stage.chatAllowed) {
    if (ChatView* chat = chatView.Get(); IsShown(chat)) co_await chat->FadeOut(0, kChatFade, true);
  }
  const std::array<Handle<FadeableView>, 6> order{readyList, rewindView, rewindChooseView, rewindRateView,
                                                  rewindRankView, paintView};
  // Each fade is awaited before the next view is looked at, so two views never fade out together
  // here. The target is skipped: a view that serves the next stage as well stays up without a
  // flicker.
  for (const Handle<FadeableView>& handle : order) {
    FadeableView* view = handle.Get();
    if (view && view != target && IsShown(view)) co_await view->FadeOut(0, kStageFade, true);
  }

  if (target) {
    // A hidden view gets the record twice: before its fade-in, so that it does not appear with old
    // content, and after it through OnMyStateChanged. A view already on screen gets only the
    // second call.
    if (!IsShown(target)) {
      co_await target->OnAboutToFadeInt(nowGameState);
      co_await target->FadeIn(0, kStageFade, true);
    }
    co_await target->OnMyStateChanged(nowGameState);
  } else {
    // No view follows the fade-outs, which switched input off: switch it back on.
    log::Warning("A game-state record of unknown stage {} shows no view", static_cast<int>(nowGameState.Stage));
    SetInput(true);
  }

  if (stage.chatAllowed) {
    if (ChatView* chat = chatView.Get(); chat && !IsShown(chat)) co_await chat->FadeIn(0, kChatFade, true);
  }
}

// Finds the one menu to slide away by testing the room list, then the friend list, and otherwise
// taking the start menu. Only the start menu case releases light mode, which matches
// MenuTransition requiring it on the way back to that menu.
Routine UIViewTransitionManager::TransitionToGame(GameStateJson nowGameState) {
  SetInput(false);
  ui::CanvasGroup* menu = nullptr;
  if (ui::CanvasGroup* list = roomList.Get(); list && list->gameObject().activeSelf()) {
    menu = list;
  } else if (ui::CanvasGroup* friends = friendListMenu.Get(); friends && friends->gameObject().activeSelf()) {
    menu = friends;
  } else {
    menu = startMenu.Get();
    ReleaseLightMode();
  }
  SoundController::PlaySound(SoundController::SoundType::WindowHide);
  if (menu) {
    // The fade is not awaited; it runs beside the slide, and the slide alone decides when the
    // routine goes on.
    ui::DOFade(*menu, 0, kMenuAlpha);
    co_await ui::DOLocalMoveY(menu->gameObject(), kMenuOffset, kMenuMove, Ease::InFlash);
    menu->gameObject().SetActive(false);
  }
  // Made before it is awaited: GCC 12 destroys class temporaries of a co_await expression twice.
  Routine show = SwitchGameState(std::move(nowGameState));
  co_await std::move(show);
}

// Hides the chat first and then the game views, one by one. It leaves input and menus alone;
// TransitionOutGame wraps it with those.
Routine UIViewTransitionManager::SwitchOutGameState() {
  if (ChatView* chat = chatView.Get()) {
    if (IsShown(chat)) co_await chat->FadeOut(0, kChatFade, true);
    // The handle is read again because the fade spans frames, in which the chat may have gone.
    // Clearing after the fade keeps the messages from vanishing while still visible.
    if (ChatView* still = chatView.Get()) still->ClearChats();
  }
  const std::array<Handle<FadeableView>, 6> order{readyList, rewindView, rewindChooseView, rewindRateView,
                                                  rewindRankView, paintView};
  for (const Handle<FadeableView>& handle : order)
    if (FadeableView* view = handle.Get(); IsShown(view)) co_await view->FadeOut(0, kStageFade, true);
}

Routine UIViewTransitionManager::TransitionOutGame() {
  SetInput(false);
  co_await SwitchOutGameState();
  SoundController::PlaySound(SoundController::SoundType::WindowShow);
  if (ui::CanvasGroup* list = roomList.Get()) {
    // Position and alpha are set before activation, so the list is not seen at its old place for a
    // frame.
    list->gameObject().SetLocalPosition({0, -kMenuOffset, 0});
    list->alpha = 0;
    list->gameObject().SetActive(true);
    ui::DOFade(*list, 1, kMenuAlpha);
    co_await ui::DOLocalMoveY(list->gameObject(), 0, kMenuMove, Ease::OutSine);
  }
  SetInput(true);
}

// --- Menus ----------------------------------------------------------------------------------------------------------

void UIViewTransitionManager::ReleaseLightMode() {
  if (FloatingBackground* back = background.Get()) back->ReleaseLightMode();
}

void UIViewTransitionManager::RequireLightMode() {
  if (FloatingBackground* back = background.Get()) back->RequireLightMode();
}

// A request made while the manager is inactive or disabled is logged and not kept for later.
void UIViewTransitionManager::StartMenuAnimation(Routine routine) {
  if (!isActiveAndEnabled()) {
    log::Warning("Menu transition asked while the view manager is inactive");
    return;
  }
  StartRoutine(std::move(routine));
}

// Runs the two slides strictly in turn: the first menu moves to y 2000, the second starts at y
// -2000 and moves to 0. It takes handles, not pointers, because it lives across many frames. If
// either menu is missing its half is skipped, and input still comes back at the end.
Routine UIViewTransitionManager::MenuTransition(Handle<ui::CanvasGroup> from, Handle<ui::CanvasGroup> to,
                                                bool requireLightMode) {
  SetInput(false);
  SoundController::PlaySound(SoundController::SoundType::WindowHide);
  if (ui::CanvasGroup* a = from.Get()) {
    ui::DOFade(*a, 0, kMenuAlpha);
    co_await ui::DOLocalMoveY(a->gameObject(), kMenuOffset, kMenuMove, Ease::InFlash);
  }
  if (ui::CanvasGroup* a = from.Get()) a->gameObject().SetActive(false);
  // Light mode changes between the slides, when the old menu is gone and the new one is not yet
  // visible.
  if (requireLightMode) RequireLightMode();
  SoundController::PlaySound(SoundController::SoundType::WindowShow);
  if (ui::CanvasGroup* b = to.Get()) {
    b->gameObject().SetLocalPosition({0, -kMenuOffset, 0});
    b->alpha = 0;
    b->gameObject().SetActive(true);
    ui::DOFade(*b, 1, kMenuAlpha);
    co_await ui::DOLocalMoveY(b->gameObject(), 0, kMenuMove, Ease::OutSine);
  }
  SetInput(true);
}

// Opens the friend list, or begins a wait when the data test exists and says no. The wait keeps
// input off and holds the connection circle until Update sees the data or the time limit, and
// Update then calls this method again to do the real opening.
void UIViewTransitionManager::TransitionFromStartMenuToFriendListMenu() {
  if (friendListDataReady && !friendListDataReady()) {
    // A repeated request must not take the circle again or restart the wait's clock.
    if (friendListNotReadyMark) return; // already waiting
    SetInput(false);
    if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
    friendListNotReadyMark = true;
    friendListWaitStart_ = Engine::Current().RealtimeSinceStartup();
    return;
  }
  ReleaseLightMode();
  StartMenuAnimation(MenuTransition(startMenu, friendListMenu, false));
}

void UIViewTransitionManager::TransitionFromFriendListMenuToStartMenu() {
  StartMenuAnimation(MenuTransition(friendListMenu, startMenu, true));
}

void UIViewTransitionManager::TransitionFromStartMenuToAppearanceMenu() {
  ReleaseLightMode();
  StartMenuAnimation(MenuTransition(startMenu, appearanceMenu, false));
}

void UIViewTransitionManager::TransitionFromAppearanceMenuToStartMenu() {
  // The appearance may have changed: the presence card goes to the instant-messaging service.
  if (GameStateController* controller = GameStateController::instance) controller->syncAvatarDirty = true;
  StartMenuAnimation(MenuTransition(appearanceMenu, startMenu, true));
}

void UIViewTransitionManager::TransitionFromRoomListToStartMenu() {
  StartMenuAnimation(MenuTransition(roomList, startMenu, true));
}

void UIViewTransitionManager::TransitionFromStartMenuToRoomList() {
  ReleaseLightMode();
  StartMenuAnimation(MenuTransition(startMenu, roomList, false));
}

// Slides the settings panel between y 1000 and y 0 without touching the menu beneath it. Opening
// fades in over 0.25 s of the 0.35 s slide; a missing panel leaves only the sound and the input
// switching.
Routine UIViewTransitionManager::RoomSettingsSlide(bool open) {
  SetInput(false);
  ui::CanvasGroup* panel = roomSettings.Get();
  if (open) {
    SoundController::PlaySound(SoundController::SoundType::WindowShow);
    if (panel) {
      panel->alpha = 0;
      panel->gameObject().SetLocalPosition({0, 1000, 0});
      panel->gameObject().SetActive(true);
      ui::DOFade(*panel, 1, 0.25f);
      co_await ui::DOLocalMoveY(panel->gameObject(), 0, 0.35f, Ease::OutSine);
    }
    SetInput(true);
  } else {
    SoundController::PlaySound(SoundController::SoundType::WindowHide);
    if (panel) {
      ui::DOFade(*panel, 0, 0.3f, Ease::InSine);
      co_await ui::DOLocalMoveY(panel->gameObject(), 1000, 0.35f, Ease::InFlash);
    }
    SetInput(true);
    // Read again, since the panel may have gone during the slide.
    if (ui::CanvasGroup* still = roomSettings.Get()) still->gameObject().SetActive(false);
  }
}

void UIViewTransitionManager::OpenRoomSettings() { StartMenuAnimation(RoomSettingsSlide(true)); }

void UIViewTransitionManager::CloseRoomSettings() { StartMenuAnimation(RoomSettingsSlide(false)); }

// --- Per frame ------------------------------------------------------------------------------------------------------

void UIViewTransitionManager::Update() {
  SimpleAlertView::ShowCache();
  if (!friendListNotReadyMark) return;
  // The same test as in TransitionFromStartMenuToFriendListMenu, so the call below takes its
  // opening branch and does not start a new wait.
  const bool ready = !friendListDataReady || friendListDataReady();
  // Data that arrives in the very frame of the limit still wins. For a wait begun at 100 s, 109.9
  // s goes on waiting and 110 s gives up.
  const bool gaveUp =
      !ready && Engine::Current().RealtimeSinceStartup() - friendListWaitStart_ >= kFriendListWaitLimit;
  if (!ready && !gaveUp) return;
  friendListNotReadyMark = false;
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
  if (ready) {
    // Input is still off here; the menu transition started by this call switches it on at its end.
    TransitionFromStartMenuToFriendListMenu();
  } else {
    log::Warning("The friend data did not arrive within {} s; the friend list stays closed", kFriendListWaitLimit);
    SetInput(true);
  }
}

// Ends a pending wait and gives back the circle taken for it. Clearing the mark keeps Update from
// releasing the circle a second time.
void UIViewTransitionManager::OnDisable() {
  if (!friendListNotReadyMark) return;
  friendListNotReadyMark = false;
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
}

} // namespace qb
