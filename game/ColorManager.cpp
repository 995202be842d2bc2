// The app's brush colour.
#include "game/ColorManager.h"

namespace qb {

ColorManager& ColorManager::Instance() {
  static ColorManager manager;
  return manager;
}

} // namespace qb
