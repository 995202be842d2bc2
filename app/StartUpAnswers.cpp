// The headless demo's answers at start-up.
#include "app/StartUpAnswers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "game/GameStateController.h"

namespace qb::app {

namespace {

// The window is on screen, its fade-in over, as the player sees it before tapping.
bool FullyShown(const FadeableView& window) {
  const ui::CanvasGroup* group = window.canvasGroup.Get();
  // A window without a canvas group has no alpha to wait for and counts as opaque.
  return window.gameObject().activeInHierarchy() && !window.isFadingIn && (!group || group->alpha >= 1.0f);
}

} // namespace

StartUpAnswers* StartUpAnswers::AddTo(Scene& scene) {
  GameObject* flow = scene.FindRoot("GameFlow");
  GameStateController* controller = flow ? flow->GetComponent<GameStateController>() : nullptr;
  // One window is enough: the other handle then stays empty and Update passes over it.
  if (!controller || (!controller->privacyWindow && !controller->broadcastWindow)) {
    log::Error("start-up answers: the scene has no consent or notice window");
    return nullptr;
  }
  StartUpAnswers& answers = scene.CreateObject("StartUpAnswers").AddComponent<StartUpAnswers>();
  answers.consent = controller->privacyWindow;
  answers.notice = controller->broadcastWindow;
  return &answers;
}

void StartUpAnswers::Update() {
  // Update runs each frame, so confirmClicked keeps the consent from being pressed again once it
  // is set. The handle is read anew each time because the window may be gone.
  if (FirstPrivacyWindow* window = consent.Get(); window && !window->confirmClicked && FullyShown(*window)) {
    log::Info("start-up answers: the first-run consent answered 同意 (--accept-first-run)");
    window->OnYesClicked();
  }
  // Checked apart from the consent, so neither window waits for the other here; isFadingOut holds
  // off a second confirm while the notice closes.
  if (BroadcastWindow* window = notice.Get(); window && !window->isFadingOut && FullyShown(*window)) {
    log::Info("start-up answers: the start-up notice confirmed (--accept-first-run)");
    window->Confirmed();
  }
}

} // namespace qb::app
