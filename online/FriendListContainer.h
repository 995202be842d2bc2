// The client's memory of the player's friends, of the friend requests other players sent to the player, and of
// the friends the player watches ("marked", kept in the settings as "mark_friends"). Each map is guarded by its
// own lock on every access; the marked set by a third while it is loaded, copied or changed.
#pragma once

#include "platform/im/ImRecords.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qb {

class FriendListContainer {
public:
  enum class FriendListType { All = 0, WatchedOnly = 1, PendingRequest = 2 };

  // Marks the cache filled; when `clearAllCached`, empties the friends and restarts the rolling refresh first.
  static void SyncFriendData(const std::vector<im::FriendProfile>& friendProfiles, bool clearAllCached);
  // Attaches each profile to its cached friend; an id not cached becomes a friend only when `allowAdd` (source
  // "system_code", added at the instant-messaging service's time).
  static void SyncFriendData(const std::vector<im::UserProfile>& userProfiles, bool allowAdd);
  // Replaces (when `clearAllCached`) or extends the incoming requests with the entries whose wording reads as a
  // card that another player (not the signed-in one) wrote; marks the cache filled.
  static void SyncFriendPendingData(const std::vector<im::FriendAddPendencyInfo>& pendencyList, bool clearAllCached);
  // Whether a request's wording reads as a card written by someone else than the signed-in player.
  static bool IsRequestFromOtherPlayer(const std::string& wording);
  static void AddNewFriend(const im::FriendProfile& profile);
  static void AddNewFriendRequest(const im::FriendAddPendency& request);
  static void DeleteFriend(const std::string& id);
  static void DeleteFriendRequest(const std::string& id);
  static bool TryGetFriend(const std::string& friendID, im::FriendProfile& out);
  static bool TryGetFriendRequest(const std::string& friendID, im::FriendAddPendency& out);
  static int GetFriendCount();
  static int GetPendencyCount();
  // Appends the ids of the list kind, in the maps' order; the watched list is empty until the marks are loaded.
  static void FillCurrentFriendIntoList(std::vector<std::string>& buffer, FriendListType type);
  // The rolling profile refresh: the next `maxCount` friend ids after the current position; then advance.
  static void FillLoopUpdateUserID(std::vector<std::string>& buffer, int maxCount);
  static void IncrementLoopUpdateIndex(int maxCount);
  // Loads the marks at first use (dropping friends no longer cached); answers membership.
  static bool IsFriendMarkedAsCloseFriend(const std::string& friendID);
  // Adds or removes a mark and stores the whole set; nothing when it is already so.
  static void MarkFriend(const std::string& friendID, bool markOn);
  static void MarkAsNotInit();
  static bool IsFriendListEverSynced() { return inited; }

  // Forgets everything (the marks unloaded, not erased from the settings): for a new sign-in and for tests.
  static void Reset();

  static inline bool inited = false;
  static inline int currentLoopIndex = 0;

  static constexpr const char* kMarkFriendsKey = "mark_friends";

private:
  static void LoadMarks(); // under marksMutex_

  static inline std::mutex friendMutex_;
  static inline std::map<std::string, im::FriendProfile> friendCache_;
  static inline std::mutex pendingMutex_;
  static inline std::map<std::string, im::FriendAddPendency> pendingCache_;
  static inline std::mutex marksMutex_;
  static inline std::optional<std::set<std::string>> markedFriends_;
};

} // namespace qb
