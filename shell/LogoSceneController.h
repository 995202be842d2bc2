// The health notice over the start background. The boot scene's copy fades the notice in while the game scene is
// built behind it, then lets the game scene take over; the game scene's copy, an overlay over everything, keeps
// the notice up until 5 s after it was fully shown (at least 1 s, at most 5 s more), then fades the notice and the
// background out and hides itself. The game controller's start-up waits while the overlay is shown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/CanvasGroup.h"

namespace qb {

class Scene;

class LogoSceneController : public Component {
public:
  static constexpr const char* kBootSceneName = "Boot";
  static constexpr double kShownSeconds = 5; // the notice's time fully shown, counted from the boot scene
  static constexpr double kLeastSeconds = 1; // ... but at least this long in the game scene
  static constexpr float kBackgroundFadeSeconds = 0.5f;
  static constexpr float kHealthFadeSeconds = 0.5f;
  // From the program's start to the overlay's end, with the default fade: the boot fade-in, the notice fully
  // shown, the two fades out (plus a frame or two of scene switching).
  static constexpr double kBootSeconds =
      kHealthFadeSeconds + kShownSeconds + kHealthFadeSeconds + kBackgroundFadeSeconds;

  bool isBootstrap = false;
  Handle<ui::CanvasGroup> background;
  Handle<ui::CanvasGroup> health;
  float healthFadeDuration = kHealthFadeSeconds;
  int nextSceneIndex = 0;

  // The boot scene has run in this process, and the real time since start-up at which its notice was fully shown.
  static inline bool isFromLogoScene = false;
  static inline double healthyFullyShowedTime = 0;

  // The seconds the game scene's copy keeps the notice up when it starts `now` seconds after start-up.
  static double RemainingSeconds(double now, double fullyShown);

  // Fills `scene` with the boot scene: its canvas and copy, which loads the scene of `nextSceneIndex`.
  static void BuildBootScene(Scene& scene, int nextSceneIndex);
  // The game scene's overlay copy over everything on `canvas`.
  static LogoSceneController& BuildOverlay(GameObject& canvas);

protected:
  void Start() override;

private:
  static LogoSceneController& BuildNotice(GameObject& canvas, bool noticeShown);
  Routine Run();
};

} // namespace qb
