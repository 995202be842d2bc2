// Names of the room-server message ids, for the log.
#include "room/wire/MsgId.h"

namespace qb {

std::string MsgIdName(std::uint32_t id) {
  const MsgInfo* info = FindMsgInfo(id);
  return info ? std::string(info->name) : std::to_string(id);
}

} // namespace qb
