// A per-engine service of a higher layer (the routine scheduler, the tween manager, the input dispatcher): made
// on first use by Engine::System<T>(), it plugs into the frame through phase hooks and dies with the engine, after
// the scenes.
#pragma once

namespace qb {

class Component;

class EngineSystem {
public:
  virtual ~EngineSystem() = default;
  // A component that owns routines stopped being active and enabled, or is being destroyed.
  virtual void OnComponentStopped(Component&) {}
};

} // namespace qb
