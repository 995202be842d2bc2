// The room-player cache: joins queued for the next frame, leaves moved to the left list, and the current room's
// cache saved to and loaded from "last_save".
#include "room/RoomDataPersistentCache.h"

#include "engine/core/Engine.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "platform/json/JsonRecord.h"
#include "room/NetworkManager.h"

#include <algorithm>

namespace qb {

// Keeps the players of a room findable after they leave. A join event is merely queued in newUser;
// Update then takes the name and profile from the current room's player list and files them in
// roomData, and a leave event moves that entry to the left list, where TryFindUser still finds it.
// Start publishes the instance, connects the events and loads the stored room; a pause or
// destruction writes the current room's cache back.
void RoomDataPersistentCache::Start() {
  instance = this;
  joinConnection_ = NetworkManager::onJoinRoom.Connect([this](const JoinRoomEvent& e) { OnUserJoinRoom(e); });
  leaveConnection_ = NetworkManager::onLeaveRoom.Connect([this](const LeaveRoomEvent& e) { OnUserLeftRoom(e); });
  // Going to the background is losing the focus: the cache is saved then, and read again on the way back.
  focusConnection_ = Engine::Current().onApplicationPause.Connect([this](bool paused) { OnApplicationFocus(!paused); });
  Load();
}

void RoomDataPersistentCache::OnDestroy() {
  // Cleared only while it still points here, so destroying an older component cannot unset a newer
  // one that has taken over.
  if (instance == this) instance = nullptr;
  joinConnection_ = {};
  leaveConnection_ = {};
  Save();
}

void RoomDataPersistentCache::OnApplicationFocus(bool hasFocus) {
  if (hasFocus) Load();
  else Save();
}

bool RoomDataPersistentCache::TryFindUserFromCache(const std::string& roomID, const std::string& playerID,
                                                   UserCache& userCache) {
  if (!instance) {
    userCache = {};
    return false;
  }
  return instance->TryFindUser(roomID, playerID, userCache);
}

bool RoomDataPersistentCache::TryFindUser(const std::string& roomID, const std::string& playerID,
                                          UserCache& userCache) {
  std::lock_guard lock(locker);
  // Reset first, so that a false result leaves an empty record and not the caller's old contents.
  userCache = {};
  const auto room = roomData.find(roomID);
  if (room == roomData.end()) return false;
  if (const UserCache* found = room->second.FindUser(playerID)) {
    userCache = *found;
    return true;
  }
  const auto& left = room->second.leftUsers;
  const auto it = std::find_if(left.begin(), left.end(), [&](const UserCache& u) { return u.id == playerID; });
  if (it == left.end()) return false;
  userCache = *it;
  return true;
}

void RoomDataPersistentCache::OnUserJoinRoom(const JoinRoomEvent& event) {
  std::lock_guard lock(newUserLock);
  newUser.emplace_back(event.room ? event.room->id : std::string(), event.joinPlayerId);
}

void RoomDataPersistentCache::OnUserLeftRoom(const LeaveRoomEvent& event) {
  const std::string roomID = event.room ? event.room->id : std::string();
  {
    // This lock ends with the block, before newUserLock is taken: Update nests the two the other
    // way round, and holding both here could deadlock.
    std::lock_guard lock(locker);
    const auto room = roomData.find(roomID);
    if (room != roomData.end()) room->second.PushUserIntoLeftCache(event.leavePlayerId);
  }
  std::lock_guard lock(newUserLock);
  // Withdraws a join that Update has not handled yet, so a player who comes and goes between two
  // updates is not filed by it.
  const auto pending = std::find(newUser.begin(), newUser.end(), std::make_pair(roomID, event.leavePlayerId));
  if (pending != newUser.end()) newUser.erase(pending);
}

void RoomDataPersistentCache::Update() {
  std::lock_guard lock(newUserLock);
  if (newUser.empty()) return;
  std::shared_ptr<RoomRecord> current;
  if (!NetworkManager::TryGetCurrentRoom(current)) {
    // Without a current room there is no player list to take names from, so the waiting joins are
    // dropped.
    newUser.clear();
    return;
  }
  std::lock_guard dataLock(locker); // taken inside the pending-list lock; no other step nests them
  for (const auto& pending : newUser) {
    const std::string& roomID = pending.first;
    const std::string& playerID = pending.second;
    // Joins for a room other than the current one are skipped and go with the clear below; they
    // are not retried.
    if (roomID != current->id) continue;
    RoomDataCache& cache = roomData[roomID];
    cache.roomID = roomID;
    const auto player = std::find_if(current->playerList.begin(), current->playerList.end(),
                                     [&](const auto& p) { return p && p->id == playerID; });
    if (player == current->playerList.end()) continue;
    UserCache entry{playerID, (*player)->name, {}};
    std::string error;
    if (!(*player)->customProfile.empty() && !json::FromText((*player)->customProfile, entry.property, error))
      log::Warning("room cache: the profile of {} is unreadable ({}); cached without it", playerID, error);
    const auto existing = std::find_if(cache.user.begin(), cache.user.end(),
                                       [&](const auto& u) { return u.first == playerID; });
    // A player who joins again has the entry overwritten in place, so no second one is added for
    // the id.
    if (existing != cache.user.end()) existing->second = std::move(entry);
    else cache.user.emplace_back(playerID, std::move(entry));
  }
  newUser.clear();
}

void RoomDataPersistentCache::Save() {
  std::lock_guard lock(locker);
  std::shared_ptr<RoomRecord> current;
  // With no current room, the text stored earlier stays as it is.
  if (!NetworkManager::TryGetCurrentRoom(current)) return;
  const auto room = roomData.find(current->id);
  if (room == roomData.end()) return;
  SettingsStore& store = SettingsStore::Current();
  store.SetString(key, json::ToText(room->second));
  store.Save();
}

void RoomDataPersistentCache::Load() {
  const std::string text = SettingsStore::Current().GetString(key, "");
  if (text.empty()) return;
  RoomDataCache cache;
  std::string error;
  if (!json::FromText(text, cache, error)) {
    log::Warning("room cache: the stored \"{}\" is unreadable ({}); ignored", key, error);
    return;
  }
  std::lock_guard lock(locker);
  // std::move is only a cast, so roomID is still intact when the index is evaluated; the
  // assignment does the move. A cache already held for that room is replaced whole.
  roomData[cache.roomID] = std::move(cache);
}

} // namespace qb
