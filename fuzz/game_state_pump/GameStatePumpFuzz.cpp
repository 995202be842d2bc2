// libFuzzer over the handling of message 95: each input is pushed as game-state records through the network
// manager's event into the game controller of a headless game scene, and frames run so that the pump, the per-room
// cache and the main loop's view switching handle them. Lines of the input are separate records, alternately for
// the current room and for another one.
#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "game/GameScene.h"
#include "game/GameStateController.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Harness {
  qb::ManualClock clock;
  qb::HeadlessPlatform platform;
  std::unique_ptr<qb::Engine> engine;

  Harness() {
    qb::log::SetStderrEnabled(false);
    qb::EngineConfig config;
    config.clock = &clock;
    config.platform = &platform;
    engine = std::make_unique<qb::Engine>(config);
    engine->AddScene(qb::GameScene::kName, [](qb::Scene& scene) { qb::GameScene::Build(scene, {}); });
    engine->LoadScene(qb::GameScene::kName);
    auto holder = std::make_shared<qb::RoomV3>();
    holder->RoomInfo = std::make_shared<qb::RoomRecord>();
    holder->RoomInfo->id = "4321";
    qb::NetworkManager::roomV3 = holder;
    Frames(3);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(1.0 / 8.0); // long frames, so fades finish within a few of them
      engine->RunFrame();
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bool current = true;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    qb::NetworkManager::TriggerOnReceiveDataFromServerV3(
        qb::ServerMessageEvent{current ? "4321" : "other", std::string(line)});
    current = !current;
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  harness.Frames(6);
  return 0;
}
