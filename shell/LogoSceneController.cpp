// The boot scene and the notice overlay.
#include "shell/LogoSceneController.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "shell/FirstRunTexts.h"

#include <algorithm>

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

// Drives both halves of the start-up notice from one object layout, with Run choosing the half by
// isBootstrap. The boot copy starts loading the next scene, fades the notice in and records the
// time in static fields, which outlive its scene; the overlay copy reads them to work out how long
// to stay before fading out. Those fields must therefore be set before the loaded scene is allowed
// to activate.
double LogoSceneController::RemainingSeconds(double now, double fullyShown) {
  // A notice fully shown at 2 s and an overlay starting at 4.5 s leave 2.5 s; starting at 9 s
  // gives -2, raised to 1.
  return std::clamp(kShownSeconds - (now - fullyShown), kLeastSeconds, kShownSeconds);
}

LogoSceneController& LogoSceneController::BuildNotice(GameObject& canvas, bool noticeShown) {
  GameObject& object = UiFactory::CreateStretched(canvas, "LogoScene");
  LogoSceneController& controller = object.AddComponent<LogoSceneController>();
  // The background takes every tap while it is shown.
  GameObject& back = UiFactory::CreateStretched(object, "Background");
  back.AddComponent<ui::Image>().color = theme::kPaper;
  controller.background = &back.AddComponent<ui::CanvasGroup>();
  GameObject& brand = UiFactory::CreateObject(back, "Title", {0.5f, 0.5f}, {0, 420}, {900, 160});
  UiFactory::CreateLabel(brand, "Text", "Quibbo", 120, theme::kPrimary).SetFontWeight(FontWeight::Bold);
  GameObject& notice = UiFactory::CreateObject(back, "Health", {0.5f, 0.5f}, {0, -160}, {900, 560});
  ui::Label& text =
      UiFactory::CreateLabel(notice, "Text", FirstRunTexts::Get().health, theme::kFontCaption, theme::kInkMuted);
  text.SetRichText(true);
  text.SetLineSpacing(1.5f);
  ui::CanvasGroup& group = notice.AddComponent<ui::CanvasGroup>();
  // The boot copy starts transparent for its fade-in; the overlay starts opaque, so the notice
  // stays visible across the scene change.
  group.alpha = noticeShown ? 1 : 0;
  controller.health = &group;
  return controller;
}

void LogoSceneController::BuildBootScene(Scene& scene, int nextSceneIndex) {
  GameObject& canvas = UiFactory::CreateCanvas(scene, "Canvas");
  LogoSceneController& controller = BuildNotice(canvas, false);
  controller.isBootstrap = true;
  controller.nextSceneIndex = nextSceneIndex;
}

LogoSceneController& LogoSceneController::BuildOverlay(GameObject& canvas) { return BuildNotice(canvas, true); }

void LogoSceneController::Start() { StartRoutine(Run()); }

Routine LogoSceneController::Run() {
  Engine& engine = Engine::Current();
  if (isBootstrap) {
    SceneLoad load = engine.LoadScene(nextSceneIndex);
    // Held back before the first wait, or the new scene could take over in the middle of the
    // fade-in.
    load.SetAllowSceneActivation(false);
    isFromLogoScene = true;
    if (ui::CanvasGroup* notice = health.Get()) co_await ui::DOFade(*notice, 1, healthFadeDuration);
    healthyFullyShowedTime = engine.RealtimeSinceStartup();
    log::Info("开始加载正式游戏场景，目前时间 = {:.3f}", healthyFullyShowedTime);
    load.SetAllowSceneActivation(true);
    co_return;
  }
  // Without a boot scene in this process there is no recorded time to count from, so the overlay
  // hides at once.
  if (!isFromLogoScene) {
    gameObject().SetActive(false);
    co_return;
  }
  const double wait = RemainingSeconds(engine.RealtimeSinceStartup(), healthyFullyShowedTime);
  log::Info("加载完毕，还需等待{}秒展示开屏", wait);
  co_await WaitForSecondsRealtime(wait);
  // The handles are read only after the wait; a group that is gone skips its fade, and the object
  // is still deactivated at the end.
  if (ui::CanvasGroup* notice = health.Get()) co_await ui::DOFade(*notice, 0, healthFadeDuration);
  if (ui::CanvasGroup* back = background.Get()) co_await ui::DOFade(*back, 0, kBackgroundFadeSeconds);
  gameObject().SetActive(false);
}

} // namespace qb
