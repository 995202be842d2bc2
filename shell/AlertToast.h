// The animation the two toasts share: fade in over 0.1 s, hold, fade out over 0.5 s from `showDuration` after it
// was raised, then deactivate; a short shake as it appears. A new toast stops the previous one's tweens and starts
// from the toast's resting place, so toasts raised in quick succession do not drift.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Vector2.h"
#include "engine/core/Handle.h"
#include "engine/core/Vector3.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <string>
#include <string_view>

namespace qb {

class AlertToast : public Component {
public:
  static constexpr float kFadeInSeconds = 0.1f;
  static constexpr float kFadeOutSeconds = 0.5f;
  static constexpr float kShakeSeconds = 0.25f;
  static constexpr float kShakeStrength = 30;
  static constexpr int kShakeVibrato = 10;
  static constexpr float kShakeRandomness = 90;

  Handle<ui::RectTransform> thisTransform;
  Handle<ui::CanvasGroup> group;
  Handle<ui::Label> text;

  // Builds the toast's objects on `canvas` (a dark pill with a group, at `position` from the centre) and assigns the
  // fields; `iconSize` 0 builds no icon. Returns the pill's object, inactive.
  template <class T> static T& BuildToast(GameObject& canvas, std::string name, Vector2 position, Vector2 size,
                                          float iconSize);

protected:
  // Shows `message` for `showDuration` seconds (its caller has already played the sound and set any icon).
  void Play(float showDuration, std::string_view message);

private:
  bool hasRestPosition_ = false;
  Vector3 restPosition_;
};

namespace detail {
GameObject& BuildToastObjects(GameObject& object, Vector2 position, Vector2 size, float iconSize,
                              AlertToast& toast);
}

template <class T>
T& AlertToast::BuildToast(GameObject& canvas, std::string name, Vector2 position, Vector2 size, float iconSize) {
  GameObject& object = canvas.CreateChild(std::move(name));
  T& toast = object.AddComponent<T>();
  detail::BuildToastObjects(object, position, size, iconSize, toast);
  object.SetActive(false);
  return toast;
}

} // namespace qb
