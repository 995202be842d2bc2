// The reply of the room-list cloud function: success, message, the rooms (id to "|"-joined value, in reply
// order) and the next page's cursor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qb {

struct RoomListResponse {
  bool suc = false;
  std::string msg;
  std::vector<std::pair<std::string, std::string>> rooms;
  std::int32_t nextCursor = 0;
};

} // namespace qb
