// The cloud backend's record of the signed-in user.
#pragma once

#include <optional>
#include <string>

namespace qb::cloud {

struct CloudUser {
  std::optional<std::string> uuid; // the unique id; none when the backend reports none
  std::string authType;
};

} // namespace qb::cloud
