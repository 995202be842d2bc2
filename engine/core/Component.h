// The base of behaviour attached to a GameObject. The engine calls its lifecycle hooks:
//   Awake      once, when its object is first active in the hierarchy (a component on an inactive object has not
//              woken); called even when the component itself is disabled.
//   OnEnable   each time it becomes active and enabled (its object active in the hierarchy and `enabled` set).
//   Start      once, before its first Update: in the Update phase of the frame after it first became enabled
//              (or of the same frame, when it became enabled before that phase).
//   Update     every frame while active and enabled, in the Update phase.
//   LateUpdate every frame while active and enabled, after the routines and tweens of the frame.
//   OnDisable  each time it stops being active and enabled; always before OnDestroy, and only after an OnEnable.
//   OnDestroy  once, when it (or its object) is torn down, if it had woken.
// Overrides of Update and LateUpdate must not call the base versions: the engine learns from the base version's
// first call that a component does not need that hook, and stops calling it.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace qb {

class GameObject;
class Engine;
template <class T> class Task;
using Routine = Task<void>;
class RoutineHandle;
class RoutineScheduler;

class Component : public Object {
public:
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Its object is active in the hierarchy, it is enabled, and it is not being destroyed.
  bool isActiveAndEnabled() const { return live_; }

  // Routines (defined by the routine layer, engine/routine; include "engine/routine/Routine.h" to use them).
  // StartRoutine runs `routine` at once up to its first wait and then from the Routines phase of each frame. The
  // routine belongs to this component: it is stopped when the component stops being active and enabled or is
  // destroyed. Starting one on a component that is not active and enabled (or, in Awake, about to be) logs a
  // warning and does nothing.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

private:
  friend class GameObject;
  friend class Engine;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false; // OnEnable has run without a matching OnDisable
  bool destroyed_ = false; // OnDestroy has run (or is running)
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
  std::int32_t updateSlot_ = -1;
  std::int32_t lateUpdateSlot_ = -1;
  std::int32_t startSlot_ = -1;
  // How many started routines this component owns (kept by the routine scheduler).
  std::uint32_t ownedRoutines_ = 0;
  friend class RoutineScheduler;
};

} // namespace qb
