// The single development room-server address holder.
#include "room/LocalServerConfig.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace qb {

// Registers the first instance and destroys the object of any later one, which returns before it
// can replace Instance or persist across scenes.
void LocalServerConfig::Awake() {
  if (Instance && Instance != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
  if (!gameObject().parent()) DontDestroyOnLoad(gameObject());
}

void LocalServerConfig::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

} // namespace qb
