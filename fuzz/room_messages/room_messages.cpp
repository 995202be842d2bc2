// Fuzzes every server-to-client handler of the room-server client, with and without a current room: the first
// byte picks the handler and whether a room is current, the rest is the message text.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "online/TcbData.h"
#include "room/MsgHandlerV3.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

struct Setup {
  Setup() {
    qb::log::SetStderrEnabled(false);
    qb::EngineConfig config;
    config.clock = &clock;
    config.platform = &platform;
    engine = std::make_unique<qb::Engine>(config);
    client = &engine->CreateObject("RoomClient").AddComponent<qb::NetClient>();
    qb::TcbData::myPlayerData.ZeltId = "zelt-me";
    qb::UserInfo::zeltID = "zelt-me";
  }

  // A current room with the local player and one other.
  static void EnterRoom() {
    qb::RoomSimpleInfo info;
    info.RoomId = "4321";
    info.Owner = "zelt-b";
    qb::PlayerSimpleInfo me, other;
    me.NetState = 1;
    info.Players = {{"zelt-me", me}, {"zelt-b", other}};
    qb::NetworkManager::roomV3 = std::make_shared<qb::RoomV3>(info);
  }

  qb::ManualClock clock;
  qb::HeadlessPlatform platform;
  std::unique_ptr<qb::Engine> engine;
  qb::NetClient* client = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup();
  if (size < 1) return 0;
  const std::size_t count = qb::MsgHandlerV3::Count();
  const qb::MsgHandlerV3& handler = qb::MsgHandlerV3::At(data[0] % count);
  const bool inRoom = (data[0] / count) % 2 == 1;
  if (inRoom) setup->EnterRoom();
  setup->client->Dispatch(static_cast<std::uint32_t>(handler.id),
                          std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  qb::NetworkManager::roomV3.reset();
  setup->client->ClearSendQueue();
  return 0;
}
