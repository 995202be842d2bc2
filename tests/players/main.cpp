// quibbo-scripted-player: one scripted player of a multi-player test, in its own process with its own profile
// folder, against a local backend on loopback.
//   quibbo-scripted-player --http-port N --room-port N --zelt-id ID --name NAME --word INDEX --guess TEXT
//                          --seed N --profile DIR [--limit SECONDS] [--drop-at-stage STAGE] [--vote 1]
//                          [--rejoin 1] [--seats N]
//                          [--chat LINE]... [--chat-after TEXT] [--chat-until TEXT] [--steps "STEP|STEP|..."]
//                          [--pick-dict NAME]
//   quibbo-scripted-player --http-port N --zelt-id ID --profile DIR --make-dict NAME [--limit SECONDS]
//   quibbo-scripted-player --http-port N --zelt-id ID --profile DIR --lobby "STEP|STEP|..." [--limit SECONDS]
//                          [--store-sign-in 1]
// DIR is the player's profile folder, as the game's --profile: its settings, state and log go there, with
// report.txt and the pictures (see ScriptedPlayer.h, or LobbyPlayer.h with --lobby). With --store-sign-in 1 a lobby
// player signs in as the game does: the start-up's chain with the profile's store account (made at its first use,
// or the one the test put in the profile; ID names it in the report), instant messaging included, and the start-up's
// rejoin offer; the settings name the backend. Exits 0 once the game is back
// in the waiting stage after its rounds (or its lobby or waiting-room steps are done), 1 when the player failed, 3
// when the limit passed first, 4 at once (the connection dropping with the process) on the first record of the stage
// --drop-at-stage names, 5 when asked to end (SIGTERM or SIGINT, which SDL turns into its quit event): the loop stops
// at the next frame and the scene, the settings and the log close as on every other way out.
//
// The engine runs on a manual clock that moves 1/60 s a frame, a frame each time the wall clock is a frame ahead,
// so the client's countdowns keep pace with the server's; between frames the platform waits for events, as the
// game's own frame pacing does.
#include "engine/core/Engine.h"
#include "engine/core/FileLogSink.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/core/Scene.h"
#include "engine/core/UserFolders.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/store/FileSettingsStore.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/GameScene.h"
#include "online/IMUtil.h"
#include "tests/players/LobbyPlayer.h"
#include "tests/players/ScriptedPlayer.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool ParseInt(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
  using namespace qb;
  test::ScriptedPlayerOptions options;
  int limit = 120, port = 0;
  std::vector<std::string> lobbySteps;
  bool storeSignIn = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i], value = argv[i + 1];
    bool ok = true;
    if (arg == "--http-port") ok = ParseInt(value, port) && (options.httpPort = static_cast<std::uint16_t>(port));
    else if (arg == "--room-port") ok = ParseInt(value, port) && (options.roomPort = static_cast<std::uint16_t>(port));
    else if (arg == "--zelt-id") options.zeltId = value;
    else if (arg == "--name") options.name = value;
    else if (arg == "--word") ok = ParseInt(value, options.wordIndex);
    else if (arg == "--guess") options.guess = value;
    else if (arg == "--seed") ok = ParseInt(value, options.seed);
    else if (arg == "--profile") options.out = std::string(value);
    else if (arg == "--limit") ok = ParseInt(value, limit);
    else if (arg == "--drop-at-stage") ok = ParseInt(value, options.dropAtStage);
    else if (arg == "--chat") options.chat.emplace_back(value);
    else if (arg == "--seats") ok = ParseInt(value, options.seats);
    else if (arg == "--rejoin") ok = (value == "1" || value == "0") && ((options.rejoin = value == "1"), true);
    else if (arg == "--store-sign-in") ok = (value == "1" || value == "0") && ((storeSignIn = value == "1"), true);
    else if (arg == "--vote") ok = (value == "1" || value == "0") && ((options.vote = value == "1"), true);
    else if (arg == "--chat-after") options.chatAfter = value;
    else if (arg == "--chat-until") options.chatUntil = value;
    else if (arg == "--make-dict") options.makeDict = value;
    else if (arg == "--pick-dict") options.pickDict = value;
    else if (arg == "--lobby" || arg == "--steps") {
      std::vector<std::string>& into = arg == "--lobby" ? lobbySteps : options.steps;
      for (std::size_t start = 0; start <= value.size();) {
        const std::size_t bar = std::min(value.find('|', start), value.size());
        if (bar > start) into.emplace_back(value.substr(start, bar - start));
        start = bar + 1;
      }
    }
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "quibbo-scripted-player: bad argument %s %s\n", argv[i], argv[i + 1]);
      return 2;
    }
  }
  if (options.out.empty() || options.zeltId.empty() || !options.httpPort || (!options.roomPort && lobbySteps.empty())) {
    std::fputs("quibbo-scripted-player: --profile, --zelt-id, --http-port and --room-port are needed\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(options.out);

  folders::SetProfile(options.out);
  FileLogSink logFile(FileLogSink::DefaultPath());
  log::SetStderrEnabled(false); // the test reads the report; the log stays in the profile folder
  FileSettingsStore store(FileSettingsStore::DefaultPath());
  SettingsStore::SetCurrent(&store);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);

  int status = 0;
  {
    SdlPlatformOptions platformOptions;
    platformOptions.headless = true;
    auto platform = SdlPlatform::Create(platformOptions);
    if (!platform) return 1;
    ManualClock clock;
    EngineConfig config;
    config.platform = platform.get();
    config.clock = &clock;
    config.renderFrameInterval = 30; // nobody watches: the screen is drawn twice a second, pictures as always
    Engine engine(config);
    // The game's instant messaging, for a player who signs in as the game does.
    if (storeSignIn) IMUtil::InstallXmppFromSettings(options.out);
    ui::UiPainter painter(platform->Device(), platform->Fonts());
    ui::UiSystem& ui = engine.System<ui::UiSystem>();
    ui.SetPainter(&painter);
    ui.textInput = platform.get();
    ui.clearColor = ui::theme::kPaper;

    test::ScriptedPlayer* player = nullptr;
    test::LobbyPlayer* lobby = nullptr;
    RenderDevice* device = &platform->Device();
    ImageCodec* codec = &platform->Codec();
    engine.AddScene(GameScene::kName, [&](Scene& scene) {
      GameSceneOptions game;
      game.ui = &ui;
      game.codec = codec;
      // A killed player comes back to its room from the rejoin record on its own; one that signs in as the game
      // does is offered the room by the start-up, as the game is.
      game.signIn = game.rejoinOffer = storeSignIn && !lobbySteps.empty();
      GameScene::Build(scene, game);
      if (!lobbySteps.empty()) {
        lobby = &scene.CreateObject("LobbyPlayer").AddComponent<test::LobbyPlayer>();
        lobby->baseUrl = "http://127.0.0.1:" + std::to_string(options.httpPort);
        lobby->zeltId = options.zeltId;
        lobby->storeSignIn = storeSignIn;
        lobby->steps = lobbySteps;
        lobby->out = options.out;
        return;
      }
      player = &scene.CreateObject("ScriptedPlayer").AddComponent<test::ScriptedPlayer>();
      player->options = options;
      player->device = device;
      player->codec = codec;
    });
    engine.LoadScene(GameScene::kName);

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(limit);
    const auto finished = [&] { return (player && player->Finished()) || (lobby && lobby->Finished()); };
    while (!finished()) {
      if (engine.IsQuitting()) {
        log::Info("scripted player {}: asked to end", options.zeltId);
        status = 5;
        break;
      }
      const auto wall = std::chrono::steady_clock::now();
      if (wall > deadline) {
        log::Error("scripted player {}: not done within {} s", options.zeltId, limit);
        status = 3;
        break;
      }
      // One frame of 1/60 s whenever the wall clock is a frame ahead of the game's; in between the platform
      // waits for events until the next frame is due, as the game's own frame pacing does.
      const double ahead = clock.Now() + 1.0 / 60.0 - std::chrono::duration<double>(wall - start).count();
      if (ahead > 0) {
        platform->WaitForEvents(ahead);
        continue;
      }
      clock.Advance(1.0 / 60.0);
      engine.RunFrame();
    }
    if (status == 0 && ((player && player->Failed()) || (lobby && lobby->Failed()))) status = 1;
    if (status == 0 && player && player->Dropped()) std::_Exit(4); // no goodbye: the socket closes with the process
    IMUtil::Uninstall();
  }
  SettingsStore::SetCurrent(nullptr);
  return status;
}
