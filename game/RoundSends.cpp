// Round-view sends through the network manager.
#include "game/RoundSends.h"

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "room/wire/MsgId.h"
#include "room/NetworkManager.h"
#include "room/UserSharedBooleanMask.h"

#include <vector>

namespace qb::RoundSends {

// Only the lookup's result matters; the record it fills in is dropped.
bool AmIInRoom() {
  std::shared_ptr<RoomPlayerRecord> me;
  return NetworkManager::TryGetMyPlayerInfo(me);
}

RoutineHandle SetMyFlag(UserSharedBooleanType flag) {
  NetworkManager* network = NetworkManager::GetInstance();
  if (!network) {
    log::Warning("No network manager: the status flag {} is not sent", static_cast<int>(flag));
    return {};
  }
  std::shared_ptr<RoomPlayerRecord> me;
  // Starts from the flags already set, so adding one keeps the others. Without a record of the
  // local player it starts from none.
  UserSharedBooleanMask mask(NetworkManager::TryGetMyPlayerInfo(me) ? me->customPlayerStatus : 0);
  mask.Set(flag, true);
  // Run by the network manager rather than a view, so the send doesn't depend on a view staying
  // enabled.
  return network->StartRoutine(NetworkManager::ChangePlayerProperties(mask, false, nullptr, nullptr));
}

RoutineHandle SendGameCommand(std::string payload) {
  NetworkManager* network = NetworkManager::GetInstance();
  if (!network) {
    log::Warning("No network manager: the game command is not sent");
    return {};
  }
  // The text goes out as its plain bytes, with no terminator added.
  return network->StartRoutine(
      network->SendToServerV3(MsgId::C2S_GameMsg, std::vector<std::uint8_t>(payload.begin(), payload.end())));
}

} // namespace qb::RoundSends
