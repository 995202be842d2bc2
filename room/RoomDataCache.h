// The cache of one room: the players known to be in it and the last 32 who left (oldest first). Its JSON form is
// what "last_save" holds.
#pragma once

#include "platform/json/JsonFields.h"
#include "room/UserCache.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qb {

struct RoomDataCache {
  static constexpr std::size_t kMaxLeftUsers = 32;

  std::string roomID;
  json::OrderedMap<UserCache> user; // player id -> the player
  std::vector<UserCache> leftUsers; // oldest first

  RoomDataCache() { user.reserve(16); }

  // The cached player in `user`, or nullptr.
  const UserCache* FindUser(const std::string& userID) const;
  // Moves a player of `user` to the end of `leftUsers`, dropping the oldest entries so that at most 32 remain.
  // Nothing for an empty id or one `user` does not hold.
  void PushUserIntoLeftCache(const std::string& userID);

  static constexpr auto Fields() {
    return json::FieldList(json::F("roomID", &RoomDataCache::roomID), json::F("user", &RoomDataCache::user),
                           json::F("leftUsers", &RoomDataCache::leftUsers));
  }
};

} // namespace qb
