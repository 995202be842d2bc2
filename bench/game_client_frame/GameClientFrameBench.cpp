// The game client headless (the game scene on the SDL software renderer at the half-size window) in a room of 12
// against the local room server with its game rounds in this process, the 11 other players protocol bots:
//   BM_Whole12PlayerGame    a whole game on short stages, to the waiting room again; peak_rss_mb is the process's
//                           peak resident set after it (the server and the bots are in it too, a few MB).
//   BM_ReplayFrame          the steady-state frame during the replay of a drawing (its picture, the drawer's card
//                           with the avatar, "VT2" every 0.2 s and a like tapped every few frames): us_per_frame, the
//                           allocs_per_frame of the client's frames and taps (the bots pumped on the same thread,
//                           the socket and server threads are not counted).
#include "bench/support/RoomBots.h"
#include "content/AvatarStorage.h"
#include "devserver/game/RelayRooms.h"
#include "devserver/room/RoomServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/store/MemorySettingsStore.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/GameScene.h"
#include "game/GameStateController.h"
#include "game/RewindView.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/ReadyListView.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/Statics.h"
#include "room/UserInfo.h"
#include "room/UserProperties.h"
#include "room/wire/AvatarRepresent.h"
#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace qb {
namespace {

using namespace std::chrono_literals;

// One client in a room of 12 with 11 bots: the backend, the client's engine and scene, and a frame step that
// pumps the bots and runs the client on a manual clock kept at the wall clock's pace.
class Table {
public:
  explicit Table(const std::string& times) {
    log::SetStderrEnabled(false); // the server's and the client's lines would drown the figures
    devserver::GameTimes parsed;
    std::string error;
    if (!devserver::GameTimes::Parse(times, parsed, error)) std::abort();
    devserver::RoomServerOptions options{"127.0.0.1", 0};
    options.roomSeats = 12;
    options.tickInterval = 10ms;
    server.emplace(options, bench::BotVerifier);
    game = std::make_shared<devserver::RelayRooms>(parsed, 5, 12);
    server->SetGame(game);
    server->Start();
    ResetRoomStatics();
    SettingsStore::SetCurrent(&store);
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid-me"), ""};
    TcbData::GSToken = "token-uuid-me";
    TcbData::myPlayerData.ZeltId = "zelt-me";
    UserInfo::zeltID = "zelt-me";
    UserInfo::userCustomName = "我";
    SdlPlatformOptions platformOptions;
    platformOptions.headless = true;
    platform = SdlPlatform::Create(platformOptions);
    if (!platform) std::abort();
    EngineConfig config;
    config.platform = platform.get();
    config.clock = &clock;
    engine.emplace(config);
    painter.emplace(platform->Device(), platform->Fonts());
    ui::UiSystem& ui = engine->System<ui::UiSystem>();
    ui.SetPainter(&*painter);
    ui.clearColor = ui::theme::kPaper;
    engine->AddScene(GameScene::kName, [this, &ui](Scene& scene) {
      GameSceneOptions sceneOptions;
      sceneOptions.ui = &ui;
      sceneOptions.codec = &platform->Codec();
      GameScene::Build(scene, sceneOptions);
    });
    engine->LoadScene(GameScene::kName);
    Step(); // the avatar catalogue loads on the scene's first frame
    // The bots sit first, each in a look of its own from the catalogue, the client last: the first chain's first
    // drawing is a bot's.
    for (int i = 0; i < 11; ++i) {
      UserProperties profile;
      profile.zeltID = "zelt-bot" + std::to_string(i);
      AvatarRepresent look = AvatarStorage::RandomGenerate(i % 2 == 0);
      look.sex = i % 2 == 0 ? AvatarSex::Male : AvatarSex::Female;
      profile.appearanceBase64 = look.ToBase64Str();
      bots.Add("bot" + std::to_string(i), server->Port(), json::ToText(profile));
    }
    while (server->RoomOfPlayer("zelt-bot10") == std::nullopt) bots.Pump(5);
    NetClient::Instance->Connect2RoomServer("127.0.0.1", server->Port());
    started = std::chrono::steady_clock::now();
  }
  ~Table() {
    engine.reset();
    SettingsStore::SetCurrent(nullptr);
    server->Stop();
    ResetRoomStatics();
  }

  // One frame of 1/60 s; the bots are pumped in between.
  void Step() {
    bots.Pump(0);
    Frame();
  }
  void Frame() {
    clock.Advance(1.0 / 60.0);
    engine->RunFrame();
  }
  // Frames until `done`, kept at the wall clock's pace (the server's stages run on it), at most `limit` seconds.
  template <class Done> bool PlayUntil(Done done, double limit) {
    const auto begin = std::chrono::steady_clock::now();
    const double base = clock.Now();
    while (!done()) {
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      if (wall > limit) return false;
      if (clock.Now() - base > wall) bots.Pump(1);
      else Step();
    }
    return true;
  }
  GameState Stage() {
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room)) return GameState::Prepare;
    return GameStateController::instance->GetCurrentState(room->id).Stage;
  }
  // Readies the client through the waiting room's ready button once it is shown.
  bool Ready() {
    return PlayUntil(
        [] {
          auto* list = dynamic_cast<ReadyListView*>(GameStateController::instance->transitionManager->readyList.Get());
          if (!list || !list->gameObject().activeInHierarchy() || list->isFadingIn) return false;
          list->OnReadyButtonClicked();
          return true;
        },
        60);
  }

  std::optional<devserver::RoomServer> server;
  std::shared_ptr<devserver::RelayRooms> game;
  bench::RoomBots bots;
  MemorySettingsStore store;
  ManualClock clock;
  std::unique_ptr<SdlPlatform> platform;
  std::optional<Engine> engine;
  std::optional<ui::UiPainter> painter;
  std::chrono::steady_clock::time_point started;
};

void BM_Whole12PlayerGame(benchmark::State& state) {
  for (auto _ : state) {
    Table table("tick=0.5,choose=2,paint=3,answer=2,grace=0.2,rewind=0.3,rate=0.5,pick=0.5,shown=0.5,final=20");
    if (!table.Ready()) return state.SkipWithError("the waiting room never showed");
    bool played = false;
    const bool done = table.PlayUntil(
        [&] {
          played = played || table.Stage() == GameState::Rewinding;
          return played && table.Stage() == GameState::Prepare && table.bots.Finished() == 11;
        },
        600);
    if (!done) {
      const std::string why = "the game did not end: client stage " + std::to_string(static_cast<int>(table.Stage())) +
                              ", bots back " + std::to_string(table.bots.Finished()) + ", players " +
                              std::to_string(NetworkManager::GetPlayerCount()) + ", records " +
                              std::to_string(table.bots.Records());
      return state.SkipWithError(why.c_str());
    }
    state.counters["game_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - table.started).count();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Whole12PlayerGame)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReplayFrame(benchmark::State& state) {
  // The first replay step lasts an hour: the view stays on the first chain's first drawing.
  Table table("tick=0.5,choose=2,paint=3,answer=2,grace=0.2,rewind=3600,rate=1,pick=1,shown=1,final=20");
  if (!table.Ready()) return state.SkipWithError("the waiting room never showed");
  RewindView* view = dynamic_cast<RewindView*>(GameStateController::instance->transitionManager->rewindView.Get());
  const bool replaying = table.PlayUntil(
      [&] {
        return view && view->gameObject().activeInHierarchy() && !view->isFadingIn && view->paint->texture &&
               view->avatar1->group->alpha >= 1;
      },
      300);
  if (!replaying) return state.SkipWithError("the replay never showed a drawing");
  for (int i = 0; i < 240; ++i) table.Step(); // every list at its size
  // Only the client's own work is counted: the tap and the frame, not the bots that share the thread.
  std::uint64_t frames = 0, allocations = 0;
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    table.bots.Pump(0);
    const std::uint64_t before = test::ThreadAllocationCount();
    const auto start = std::chrono::steady_clock::now();
    if (frames % 4 == 0) view->OnLikesButtonClicked();
    table.Frame();
    spent += std::chrono::steady_clock::now() - start;
    allocations += test::ThreadAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["us_per_frame"] =
      std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(frames);
  state.counters["players"] = NetworkManager::GetPlayerCount();
}
// A fixed count: the benchmark library would otherwise set the table up again for every trial count.
BENCHMARK(BM_ReplayFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
