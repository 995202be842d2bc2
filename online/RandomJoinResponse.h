// The reply of the random-join cloud function: success, message and the room server's address.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct RandomJoinResponse {
  bool suc = false;
  std::string msg;
  std::string ip;
  std::int32_t port = 0;
};

} // namespace qb
