// Builder of the game command "OR".
#include "room/OwnerVote.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

OwnerVote OwnerVote::Get(std::string_view votePlayerID) { return OwnerVote{.playerId = std::string(votePlayerID)}; }

std::string OwnerVote::ToJsonText() const { return json::ToText(*this); }

} // namespace qb::NetworkCommand
