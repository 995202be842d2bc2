// Builder of the game command "GRPS".
#include "room/FetchPaintCache.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string FetchPaintCache::GetV3(const std::vector<std::string>& playerID) { return json::ToText(FetchPaintCache{.playerIds = playerID}); }

} // namespace qb::NetworkCommand
