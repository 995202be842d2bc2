// A message between players of the room (a chat line or the owner's idle timer), as subscribers of
// onMessageFromOtherPlayer receive it.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>

namespace qb {

struct PlayerMessageJson {
  enum class MessageType : std::int32_t { Chat = 0, OwnerTimer = 1 };

  MessageType type = MessageType::Chat;
  std::string chatMessage; // empty for OwnerTimer
  float ownerTimer = 0;    // seconds; 0 for Chat

  static constexpr auto Fields() {
    using T = PlayerMessageJson;
    return json::FieldList(json::F("type", &T::type), json::F("chatMessage", &T::chatMessage),
                           json::F("ownerTimer", &T::ownerTimer));
  }
};

} // namespace qb
