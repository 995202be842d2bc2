// Builder of the game command "AS".
#include "room/PlayerConfirmAnswer.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string PlayerConfirmAnswer::GetV3(std::string_view answerText, std::int32_t round) { return json::ToText(PlayerConfirmAnswer{.round = round, .answer = std::string(answerText)}); }

} // namespace qb::NetworkCommand
