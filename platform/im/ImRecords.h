// The records the instant-messaging client hands over as the JSON data of its completions and events. Keys are
// the field names; readers ignore unknown keys and leave missing ones empty.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::im {

// A player's profile on the service: nickname, the face-picture field (which carries the presence card as JSON
// text) and the location (the city).
struct UserProfile {
  std::string user_profile_identifier;
  std::string user_profile_nick_name;
  std::string user_profile_face_url;
  std::string user_profile_location;

  static constexpr auto Fields() {
    using T = UserProfile;
    return json::FieldList(json::F("user_profile_identifier", &T::user_profile_identifier),
                           json::F("user_profile_nick_name", &T::user_profile_nick_name),
                           json::F("user_profile_face_url", &T::user_profile_face_url),
                           json::F("user_profile_location", &T::user_profile_location));
  }
};

// One friend: its id (the friend's store user id), how and when it was added, and its profile.
struct FriendProfile {
  std::string friend_profile_identifier;
  std::string friend_profile_add_source;
  std::string friend_profile_add_wording;
  std::int64_t friend_profile_add_time = 0; // service time, seconds since 1970
  UserProfile friend_profile_user_profile;

  static constexpr auto Fields() {
    using T = FriendProfile;
    return json::FieldList(json::F("friend_profile_identifier", &T::friend_profile_identifier),
                           json::F("friend_profile_add_source", &T::friend_profile_add_source),
                           json::F("friend_profile_add_wording", &T::friend_profile_add_wording),
                           json::F("friend_profile_add_time", &T::friend_profile_add_time),
                           json::F("friend_profile_user_profile", &T::friend_profile_user_profile));
  }
};

// An incoming friend request as the friend-request event delivers it.
struct FriendAddPendency {
  std::string friend_add_pendency_add_source;
  std::string friend_add_pendency_add_wording; // the requester's card as JSON text
  std::string friend_add_pendency_identifier;  // the requester's id
  std::string friend_add_pendency_nick_name;

  static constexpr auto Fields() {
    using T = FriendAddPendency;
    return json::FieldList(json::F("friend_add_pendency_add_source", &T::friend_add_pendency_add_source),
                           json::F("friend_add_pendency_add_wording", &T::friend_add_pendency_add_wording),
                           json::F("friend_add_pendency_identifier", &T::friend_add_pendency_identifier),
                           json::F("friend_add_pendency_nick_name", &T::friend_add_pendency_nick_name));
  }
};

// An incoming friend request as the pending-request query lists it (the id key is spelt so on the wire).
struct FriendAddPendencyInfo {
  std::string friend_add_pendency_info_add_source;
  std::string friend_add_pendency_info_add_wording;
  std::string friend_add_pendency_info_idenitifer;
  std::string friend_add_pendency_info_nick_name;

  FriendAddPendency ToPendency() const {
    return {friend_add_pendency_info_add_source, friend_add_pendency_info_add_wording,
            friend_add_pendency_info_idenitifer, friend_add_pendency_info_nick_name};
  }

  static constexpr auto Fields() {
    using T = FriendAddPendencyInfo;
    return json::FieldList(json::F("friend_add_pendency_info_add_source", &T::friend_add_pendency_info_add_source),
                           json::F("friend_add_pendency_info_add_wording", &T::friend_add_pendency_info_add_wording),
                           json::F("friend_add_pendency_info_idenitifer", &T::friend_add_pendency_info_idenitifer),
                           json::F("friend_add_pendency_info_nick_name", &T::friend_add_pendency_info_nick_name));
  }
};

// One page of the pending-request query.
struct FriendPendencyCollection {
  std::int32_t pendency_page_current_seq = 0;
  std::int32_t pendency_page_start_time = 0;
  std::int32_t pendency_page_unread_num = 0;
  std::vector<FriendAddPendencyInfo> pendency_page_pendency_info_array;

  static constexpr auto Fields() {
    using T = FriendPendencyCollection;
    return json::FieldList(json::F("pendency_page_current_seq", &T::pendency_page_current_seq),
                           json::F("pendency_page_start_time", &T::pendency_page_start_time),
                           json::F("pendency_page_unread_num", &T::pendency_page_unread_num),
                           json::F("pendency_page_pendency_info_array", &T::pendency_page_pendency_info_array));
  }
};

// The outcome of a friend operation for one user.
struct FriendResultData {
  std::int32_t friend_result_code = 0; // 0: success
  std::string friend_result_desc;
  std::string friend_result_identifier;

  static constexpr auto Fields() {
    using T = FriendResultData;
    return json::FieldList(json::F("friend_result_code", &T::friend_result_code),
                           json::F("friend_result_desc", &T::friend_result_desc),
                           json::F("friend_result_identifier", &T::friend_result_identifier));
  }
};

} // namespace qb::im
