/*
 * Keeps friends, incoming requests and marked ids in memory, each collection under its own mutex.
 * Bulk syncs fill the first two, and single adds and deletes adjust them between syncs. The marks
 * are read from the settings at first use and pruned against the friend cache, so the friends need
 * to be synced before that. The rolling refresh walks the friend map by position:
 * FillLoopUpdateUserID reads a window, then IncrementLoopUpdateIndex moves past it with the same
 * maxCount.
 */
#include "online/FriendListContainer.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "online/FriendRequestData.h"
#include "online/IMUtil.h"
#include "online/TcbData.h"
#include "shell/UtilExtensions.h"
#include "platform/json/JsonRecord.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qb {

void FriendListContainer::SyncFriendData(const std::vector<im::FriendProfile>& friendProfiles, bool clearAllCached) {
  inited = true;
  std::lock_guard lock(friendMutex_);
  if (clearAllCached) {
    friendCache_.clear();
    currentLoopIndex = 0;
  }
  // Without the clear, friends absent from the list stay cached. An id already present has its
  // whole record replaced, and of two entries with the same id the later one wins.
  for (const auto& profile : friendProfiles) {
    if (profile.friend_profile_identifier.empty()) continue;
    friendCache_[profile.friend_profile_identifier] = profile;
  }
}

void FriendListContainer::SyncFriendData(const std::vector<im::UserProfile>& userProfiles, bool allowAdd) {
  const im::IImClient* client = IMUtil::Client();
  // Read before the lock is taken, so the client is not called while the mutex is held. Without a
  // client, added friends get the time 0.
  const std::int64_t imServerTime = client ? client->GetServerTime() : 0;
  std::lock_guard lock(friendMutex_);
  for (const auto& profile : userProfiles) {
    const std::string& id = profile.user_profile_identifier;
    if (id.empty()) continue;
    if (auto it = friendCache_.find(id); it != friendCache_.end()) {
      // Only the nested user profile is replaced; the friend's add time and source stay as they
      // were.
      it->second.friend_profile_user_profile = profile;
    } else if (allowAdd) {
      im::FriendProfile added;
      added.friend_profile_identifier = id;
      added.friend_profile_add_source = "system_code";
      added.friend_profile_add_time = imServerTime;
      added.friend_profile_user_profile = profile;
      friendCache_[id] = std::move(added);
    }
  }
}

bool FriendListContainer::IsRequestFromOtherPlayer(const std::string& wording) {
  FriendRequestData card;
  if (!UtilExtensions::TryConvertJson(wording, card)) return false;
  // A card without a requester id counts as another player's; only an id equal to the signed-in
  // player's own is refused. Wording that is not a card was already refused above.
  return !(card.requesterZELTID && *card.requesterZELTID == TcbData::myPlayerData.ZeltId);
}

void FriendListContainer::SyncFriendPendingData(const std::vector<im::FriendAddPendencyInfo>& pendencyList,
                                                bool clearAllCached) {
  inited = true;
  std::lock_guard lock(pendingMutex_);
  if (clearAllCached) {
    pendingCache_.clear();
    currentLoopIndex = 0;
  }
  for (const auto& entry : pendencyList) {
    im::FriendAddPendency pendency = entry.ToPendency();
    if (pendency.friend_add_pendency_identifier.empty()) continue;
    // Drops requests the player sent and those whose wording is not a card. AddNewFriendRequest
    // makes no such test, so its callers' entries are stored whatever the wording says.
    if (!IsRequestFromOtherPlayer(pendency.friend_add_pendency_add_wording)) continue;
    pendingCache_[pendency.friend_add_pendency_identifier] = std::move(pendency);
  }
}

void FriendListContainer::AddNewFriend(const im::FriendProfile& profile) {
  if (profile.friend_profile_identifier.empty()) return;
  std::lock_guard lock(friendMutex_);
  friendCache_[profile.friend_profile_identifier] = profile;
}

void FriendListContainer::AddNewFriendRequest(const im::FriendAddPendency& request) {
  if (request.friend_add_pendency_identifier.empty()) return;
  std::lock_guard lock(pendingMutex_);
  pendingCache_[request.friend_add_pendency_identifier] = request;
}

void FriendListContainer::DeleteFriend(const std::string& id) {
  if (id.empty()) return;
  std::lock_guard lock(friendMutex_);
  friendCache_.erase(id);
}

void FriendListContainer::DeleteFriendRequest(const std::string& id) {
  if (id.empty()) return;
  std::lock_guard lock(pendingMutex_);
  pendingCache_.erase(id);
}

bool FriendListContainer::TryGetFriend(const std::string& friendID, im::FriendProfile& out) {
  std::lock_guard lock(friendMutex_);
  const auto it = friendCache_.find(friendID);
  if (it == friendCache_.end()) return false;
  // Copied while the lock is held, so the caller's record stays valid if a sync clears the map
  // afterwards. On a miss `out` is left untouched.
  out = it->second;
  return true;
}

bool FriendListContainer::TryGetFriendRequest(const std::string& friendID, im::FriendAddPendency& out) {
  std::lock_guard lock(pendingMutex_);
  const auto it = pendingCache_.find(friendID);
  if (it == pendingCache_.end()) return false;
  out = it->second;
  return true;
}

int FriendListContainer::GetFriendCount() {
  std::lock_guard lock(friendMutex_);
  return static_cast<int>(friendCache_.size());
}

int FriendListContainer::GetPendencyCount() {
  // Locked like every other access: the maps may change from a sync while the badge reads the count.
  std::lock_guard lock(pendingMutex_);
  return static_cast<int>(pendingCache_.size());
}

// Appends without clearing the buffer, so a caller that reuses one must empty it first. Each case
// takes only the lock of the collection it reads.
void FriendListContainer::FillCurrentFriendIntoList(std::vector<std::string>& buffer, FriendListType type) {
  switch (type) {
  case FriendListType::All: {
    std::lock_guard lock(friendMutex_);
    for (const auto& [id, profile] : friendCache_) buffer.push_back(id);
    return;
  }
  case FriendListType::WatchedOnly: {
    std::lock_guard lock(marksMutex_);
    if (markedFriends_) buffer.insert(buffer.end(), markedFriends_->begin(), markedFriends_->end());
    return;
  }
  case FriendListType::PendingRequest: {
    std::lock_guard lock(pendingMutex_);
    for (const auto& [id, request] : pendingCache_) buffer.push_back(id);
    return;
  }
  }
  // Reached only by a value outside the enumeration, since each named kind returns above.
  throw std::out_of_range("type");
}

void FriendListContainer::FillLoopUpdateUserID(std::vector<std::string>& buffer, int maxCount) {
  std::lock_guard lock(friendMutex_);
  int index = 0;
  for (const auto& [id, profile] : friendCache_) {
    // Skips the entries before the current position. With ids a to e, position 2 and maxCount 2, a
    // and b are skipped, c and d are appended, and the loop stops at e.
    if (index++ < currentLoopIndex) continue;
    if (maxCount-- <= 0) break;
    buffer.push_back(id);
  }
}

void FriendListContainer::IncrementLoopUpdateIndex(int maxCount) {
  std::lock_guard lock(friendMutex_);
  currentLoopIndex += maxCount;
  // Wraps to the start once the position reaches the end. With 5 friends and steps of 2 it goes 0,
  // 2, 4, then 6 becomes 0, so the window at 4 holds a single id. With no friends it is always 0.
  if (currentLoopIndex >= static_cast<int>(friendCache_.size())) currentLoopIndex = 0;
}

void FriendListContainer::LoadMarks() {
  // An empty optional means not loaded yet. A loaded set with no ids still has a value, so the
  // settings are not read again.
  if (markedFriends_) return;
  std::set<std::string> marks;
  const std::string text = SettingsStore::Current().GetString(kMarkFriendsKey, "");
  if (!text.empty()) {
    json::Json array;
    std::string error;
    bool ok = json::Parse(text, array, error) && array.is_array();
    if (ok) {
      for (const auto& item : array) {
        if (!item.is_string()) {
          // One entry that is not a string rejects the whole list; the ids inserted before it are
          // cleared below.
          ok = false;
          break;
        }
        marks.insert(item.get<std::string>());
      }
    }
    if (!ok) {
      log::Error("读取关注好友信息失败，清除所有相关信息。 {}", error.empty() ? "not an array of ids" : error);
      marks.clear();
    }
  }
  // Marks of players who are no longer friends go; the pruned set is stored at the next change.
  {
    // Taken while the caller already holds marksMutex_. Any code that needs both must lock in this
    // order, marks first and friends second, or two threads could deadlock.
    std::lock_guard lock(friendMutex_);
    std::erase_if(marks, [](const std::string& id) { return !friendCache_.contains(id); });
  }
  markedFriends_ = std::move(marks);
}

bool FriendListContainer::IsFriendMarkedAsCloseFriend(const std::string& friendID) {
  std::lock_guard lock(marksMutex_);
  LoadMarks();
  return markedFriends_->contains(friendID);
}

void FriendListContainer::MarkFriend(const std::string& friendID, bool markOn) {
  std::lock_guard lock(marksMutex_);
  LoadMarks();
  // Covers both cases with nothing to do: marking a marked friend and unmarking an unmarked one.
  // Neither rewrites the settings.
  if (markedFriends_->contains(friendID) == markOn) return;
  if (markOn) markedFriends_->insert(friendID);
  else markedFriends_->erase(friendID);
  json::Json array = json::Json::array();
  for (const auto& id : *markedFriends_) array.push_back(id);
  SettingsStore::Current().SetString(kMarkFriendsKey, json::Dump(array));
}

// Leaves the cached friends and requests in place; only the synced flag and the refresh position
// go back to their start.
void FriendListContainer::MarkAsNotInit() {
  inited = false;
  currentLoopIndex = 0;
}

void FriendListContainer::Reset() {
  MarkAsNotInit();
  {
    // The block releases this lock before the next is taken. Holding it until marksMutex_ is
    // locked would reverse the order LoadMarks uses.
    std::lock_guard lock(friendMutex_);
    friendCache_.clear();
  }
  {
    std::lock_guard lock(pendingMutex_);
    pendingCache_.clear();
  }
  std::lock_guard lock(marksMutex_);
  // Back to not loaded rather than to an empty set, so the next use reads the stored marks again.
  markedFriends_.reset();
}

} // namespace qb
