// Refreshes the player's feedback values (likes, credit, gold, cups, daily counters) from the cloud when a view
// asks for it, and announces the gold gained since the refresh was asked for. One component of the game scene.
#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace qb {

class FeedbackValueTrackingManager : public Component {
public:
  // Set while the component lives.
  static inline FeedbackValueTrackingManager* instance = nullptr;

  bool dirty = false;            // a refresh was asked for
  bool onFeedbackSynced = false; // a refresh reply arrived
  std::int32_t prevGold = 0;     // the gold balance the next reply is compared with

  // Asks for a refresh at the end of this frame's updates; nothing without the component.
  static void RequireSync() {
    if (instance) instance->dirty = true;
  }

  static constexpr float kToastSeconds = 1.0f;

protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

} // namespace qb
