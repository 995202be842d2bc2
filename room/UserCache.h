// One player remembered by the room-player cache: the room player id, the name and the room profile.
#pragma once

#include "platform/json/JsonFields.h"
#include "room/UserProperties.h"

#include <string>

namespace qb {

struct UserCache {
  std::string id;
  std::string name;
  UserProperties property;

  static constexpr auto Fields() {
    return json::FieldList(json::F("id", &UserCache::id), json::F("name", &UserCache::name),
                           json::F("property", &UserCache::property));
  }
};

} // namespace qb
