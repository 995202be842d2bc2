// The one-to-one system message between friends: a single character telling that the sender accepted the
// receiver's friend request ("1") or ended the friendship ("2").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

enum class SystemMessageType : std::int32_t { None = 0, FriendAccepted = 1, FriendDeleted = 2 };

struct SystemMessageData {
  SystemMessageType msgType = SystemMessageType::None;

  SystemMessageData() = default;
  explicit SystemMessageData(SystemMessageType type) : msgType(type) {}
  // "1" and "2" exactly; any other text (also " 1" or empty) is None.
  explicit SystemMessageData(std::string_view text)
      : msgType(text == "1" ? SystemMessageType::FriendAccepted
                            : text == "2" ? SystemMessageType::FriendDeleted : SystemMessageType::None) {}

  std::string ToJson() const {
    switch (msgType) {
    case SystemMessageType::FriendAccepted: return "1";
    case SystemMessageType::FriendDeleted: return "2";
    default: return "0";
    }
  }
};

} // namespace qb
