// Builder of the game command "CW".
#include "room/PlayerChooseWord.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string PlayerChooseWord::GetV3(std::int32_t index) { return json::ToText(PlayerChooseWord{.index = index}); }

} // namespace qb::NetworkCommand
