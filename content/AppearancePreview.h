// The appearance menu's figure until the appearance window is built: an avatar painted with a random look once the
// catalogue is ready, and two test controls that paint a new random look of either sex.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"

#include <vector>

namespace qb {

class AvatarUI;
class GameObject;

class AppearancePreview : public Component {
public:
  // Builds the figure and its two buttons on `card`.
  static AppearancePreview& Build(GameObject& card);

  AvatarUI* avatar = nullptr;

  void Update() override;

private:
  std::vector<Connection> connections_;
};

} // namespace qb
