// Keeps the gallery's widgets talking to its status labels: the subscriptions live as long as the scene.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"

#include <vector>

namespace qb::app {

class GalleryController : public Component {
public:
  std::vector<Connection> connections;
};

} // namespace qb::app
