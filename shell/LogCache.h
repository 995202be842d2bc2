// A scene component without behaviour, kept where the scene expects it.
#pragma once

#include "engine/core/Component.h"

namespace qb {

class LogCache : public Component {};

} // namespace qb
