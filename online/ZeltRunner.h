// The per-frame poller of the store SDK's listeners: the listeners are called outside the frame loop and only set
// flags; every frame the runner asks each registered component, in order, whether the application must quit, and
// quits at the first that says so (the rest are not asked).
#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace qb {

class ZeltRunner : public Component {
public:
  class IZELTComponent {
  public:
    virtual ~IZELTComponent() = default;
    virtual void Update(bool& shouldQuit) = 0;
  };

  static inline ZeltRunner* runner = nullptr;

  // Registers a listener (once: a second registration of the same one changes nothing); the first registration
  // makes the runner's object "ZELT RUNNER", kept across scene loads. The caller keeps the component alive for the
  // rest of the run.
  static void AddComponent(IZELTComponent& component);

  std::vector<IZELTComponent*> components;

protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

} // namespace qb
