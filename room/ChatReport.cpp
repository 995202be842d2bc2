// Builder of the game command "CRP".
#include "room/ChatReport.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string ChatReport::Get(std::string_view tar, std::uint8_t type) { return json::ToText(ChatReport{.TargetPlayerId = std::string(tar), .RType = type}); }

} // namespace qb::NetworkCommand
