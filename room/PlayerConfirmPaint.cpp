// Builder of the game command "PT".
#include "room/PlayerConfirmPaint.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string PlayerConfirmPaint::GetV3(std::string_view paintData, std::int32_t round, bool isFinal) { return json::ToText(PlayerConfirmPaint{.round = round, .paint = std::string(paintData), .isFinal = isFinal}); }

} // namespace qb::NetworkCommand
