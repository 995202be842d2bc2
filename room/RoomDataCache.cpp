// Moving players to the left list of a room cache.
#include "room/RoomDataCache.h"

#include <algorithm>

namespace qb {

const UserCache* RoomDataCache::FindUser(const std::string& userID) const {
  const auto it = std::find_if(user.begin(), user.end(), [&](const auto& entry) { return entry.first == userID; });
  return it == user.end() ? nullptr : &it->second;
}

void RoomDataCache::PushUserIntoLeftCache(const std::string& userID) {
  if (userID.empty()) return;
  const auto it = std::find_if(user.begin(), user.end(), [&](const auto& entry) { return entry.first == userID; });
  if (it == user.end()) return;
  // A record read back from the store may hold more than the limit: trim it down, not just by one.
  while (leftUsers.size() >= kMaxLeftUsers) leftUsers.erase(leftUsers.begin());
  leftUsers.push_back(std::move(it->second));
  user.erase(it);
}

} // namespace qb
