// The base of every stage view, the chat view and most windows: one way to appear (slide up from below while
// fading in) and one to leave (slide up and out while fading out), and two hooks through which the view manager
// hands the view the room's game-state record. Each operation is a routine that the caller runs inside its own
// routine (`co_await view.FadeIn(...)`), so it belongs to the caller and survives the view's own deactivation.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"

namespace qb {

struct GameStateJson;

class FadeableView : public Component {
public:
  static constexpr float kSlideDistance = 2000;
  // Windows open and close with this duration.
  static constexpr float kWindowFadeDuration = 0.25f;

  // Switched off during a fade-out when asked, and back on after a fade-in when asked.
  Handle<ui::EventSystem> eventSystem;
  // The group whose alpha fades the whole view; a fade-in puts this group's object at the start position and
  // moves the view's own object, so scenes keep the group on the view's own object.
  Handle<ui::CanvasGroup> canvasGroup;
  bool isFadingIn = false;
  bool isFadingOut = false;

  // The base ignores `delay`. Plays WindowHide, fades the group to 0 over 0.75 x duration, moves the view from
  // y 0 to y 2000 over `duration` (accelerating), then deactivates the view. Never switches input back on.
  virtual Routine FadeOut(float delay, float duration, bool disableEventSystem);
  // The base ignores `delay`. Plays WindowShow, puts the group's object at y -2000 with alpha 0, activates the
  // view, fades the group to 1 over 0.15 x duration and moves the view to y 0 over `duration` (easing out).
  virtual Routine FadeIn(float delay, float duration, bool restoreEventSystem);
  // Called with the new record before the view fades in; the caller keeps `state` alive until the routine ends
  // (an override that keeps it past its first wait copies it). The base finishes at once.
  virtual Routine OnAboutToFadeInt(const GameStateJson& state);
  // Called with each new record while the view is shown; as above. The base finishes at once.
  virtual Routine OnMyStateChanged(const GameStateJson& state);
};

} // namespace qb
