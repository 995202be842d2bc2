// The address of the development room server, kept across scene loads; a second instance removes its own object.
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace qb {

class LocalServerConfig : public Component {
public:
  static inline LocalServerConfig* Instance = nullptr;
  std::string Ip = "127.0.0.1";

protected:
  void Awake() override;
  void OnDestroy() override;
};

} // namespace qb
