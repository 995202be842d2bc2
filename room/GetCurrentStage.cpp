// Builder of the game command "GCS".
#include "room/GetCurrentStage.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

std::string GetCurrentStage::GetV3() { return json::ToText(GetCurrentStage{}); }

} // namespace qb::NetworkCommand
