// The room-server client's message handlers: one {id, name, handler} row per server-to-client message.
#pragma once

#include "room/wire/MsgId.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace qb {

class NetClient;

struct MsgHandlerV3 {
  MsgId id;
  std::string_view name;
  void (*handle)(NetClient& client, std::string_view text);

  // The handler of `id`, or nullptr.
  static const MsgHandlerV3* Find(std::uint32_t id);
  static std::size_t Count();
  static const MsgHandlerV3& At(std::size_t index);
};

} // namespace qb
