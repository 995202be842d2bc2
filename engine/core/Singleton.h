// The static-instance pattern: a component sets its class's `instance` when it wakes and clears it when it is
// destroyed. For an instance that survives scene loads, a second one (from a reloaded scene, say) destroys its
// own object at once, so the first keeps its state.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace qb {

// Call from Awake. Takes the slot when it is empty (or already this one) and answers true; otherwise leaves it.
template <class T> bool ClaimInstance(T*& instance, T& self) {
  if (instance && instance != &self) return false;
  instance = &self;
  return true;
}

// Call from Awake. The first instance takes the slot and moves its object to the survivors' scene; a later one
// destroys its own object at once (it leaves the frame now and is torn down at the end of it) and answers false.
template <class T> bool ClaimSurvivingInstance(T*& instance, T& self) {
  if (!ClaimInstance(instance, self)) {
    Engine::Current().Destroy(self.gameObject());
    return false;
  }
  Engine::Current().DontDestroyOnLoad(self.gameObject());
  return true;
}

// Call from OnDestroy: clears the slot when it holds this instance.
template <class T> void ReleaseInstance(T*& instance, T& self) {
  if (instance == &self) instance = nullptr;
}

} // namespace qb
