// Builder of the game command "RP".
#include "room/ReportV2.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

// Copies the views into a temporary record and serialises it; the argument order differs, with the
// chain index between the two player ids.
std::string ReportV2::GetV3(std::string_view tar, std::int32_t chainIndex, std::string_view self, std::string_view note) { return json::ToText(ReportV2{.targetPlayerZeltId = std::string(tar), .reportPlayerZeltId = std::string(self), .reportChainIndex = chainIndex, .note = std::string(note)}); }

} // namespace qb::NetworkCommand
