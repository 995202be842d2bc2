// Builder of the game command "CF".
#include "room/BackToRoom.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string BackToRoom::GetV3() { return json::ToText(BackToRoom{}); }

} // namespace qb::NetworkCommand
