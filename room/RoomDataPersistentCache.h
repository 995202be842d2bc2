// Remembers, per room, the players seen joining (name and profile) and the last 32 who left, so that a player who
// has left can still be shown by name and avatar in the replay, rating and chat. The current room's cache survives
// a restart under the stored key "last_save". Main thread only; `locker` guards roomData and `newUserLock` the
// pending joins, never both held by the leave step.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "room/JoinRoomEvent.h"
#include "room/LeaveRoomEvent.h"
#include "room/RoomDataCache.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qb {

class RoomDataPersistentCache : public Component {
public:
  static constexpr const char* key = "last_save";
  static inline RoomDataPersistentCache* instance = nullptr;

  std::map<std::string, RoomDataCache> roomData;
  std::mutex locker;
  std::vector<std::pair<std::string, std::string>> newUser; // (room id, player id) joins for the next frame
  std::mutex newUserLock;

  // False with an empty record when there is no instance.
  static bool TryFindUserFromCache(const std::string& roomID, const std::string& playerID, UserCache& userCache);
  // The player in the room's `user`, else the first (oldest) left entry with that id.
  bool TryFindUser(const std::string& roomID, const std::string& playerID, UserCache& userCache);

  void Load();
  void Save();
  void OnUserJoinRoom(const JoinRoomEvent& event);
  void OnUserLeftRoom(const LeaveRoomEvent& event);
  // The application gained (Load) or lost (Save) the focus: the engine's pause and resume, connected at Start.
  void OnApplicationFocus(bool hasFocus);

protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  Connection joinConnection_;
  Connection leaveConnection_;
  Connection focusConnection_;
};

} // namespace qb
