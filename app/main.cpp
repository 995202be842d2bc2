// The game client's entry point: reads the command line, opens the log file, installs the player's settings store,
// opens the window (or runs headless, or counted frames in the window, for a screenshot) with sound, sets up the user interface's drawing and input,
// builds the game scene (or the widget gallery) and runs the frames.
#include "app/CommandLine.h"
#include "app/GalleryScene.h"
#include "app/GameTour.h"
#include "app/StartUpAnswers.h"
#include "engine/core/Engine.h"
#include "engine/core/FileLogSink.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/core/Scene.h"
#include "engine/core/UserFolders.h"
#include "engine/platform/sdl/SdlAudioBackend.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/store/FileSettingsStore.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/GameScene.h"
#include "game/GameStateController.h"
#include "online/IMUtil.h"
#include "platform/store_sdk/StoreSdk.h"
#include "shell/DrawGameSettings.h"
#include "shell/ErrorCodeMessages.h"
#include "shell/FrameRateController.h"
#include "shell/LogoSceneController.h"
#include "shell/MiniAlertView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The store stays the game's store until the engine, whose objects may still write to it while they go, is gone.
struct CurrentStoreScope {
  explicit CurrentStoreScope(qb::SettingsStore& store) { qb::SettingsStore::SetCurrent(&store); }
  ~CurrentStoreScope() { qb::SettingsStore::SetCurrent(nullptr); }
  CurrentStoreScope(const CurrentStoreScope&) = delete;
  CurrentStoreScope& operator=(const CurrentStoreScope&) = delete;
};

// The app's own objects of the game scene: the error-code table, the frame pacing and, when asked for, the
// headless demo's answers at start-up and the tour.
qb::app::GameTour* BuildAppObjects(qb::Scene& scene, bool tour, bool acceptFirstRun) {
  qb::GameObject& app = scene.CreateObject("App");
  qb::ErrorCodeMessages::Build(app);
  app.AddComponent<qb::FrameRateController>();
  if (acceptFirstRun) qb::app::StartUpAnswers::AddTo(scene);
  return tour ? qb::app::GameTour::AddTo(scene) : nullptr;
}

// The instant-messaging client the game signs in to, at the server the settings name, for the life of the scope;
// its folders go under the game's data folder (the profile's, when one is chosen).
struct InstantMessagingScope {
  InstantMessagingScope() { qb::IMUtil::InstallXmppFromSettings(qb::folders::Of(qb::folders::Kind::Data, "quibbo")); }
  ~InstantMessagingScope() { qb::IMUtil::Uninstall(); }
  InstantMessagingScope(const InstantMessagingScope&) = delete;
  InstantMessagingScope& operator=(const InstantMessagingScope&) = delete;
};

} // namespace

int main(int argc, char** argv) {
  using namespace qb;
  std::string error;
  const auto line =
      app::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error, std::getenv("QUIBBO_PROFILE"));
  if (!line) {
    std::fprintf(stderr, "quibbo: %s\n%s", error.c_str(), app::CommandLine::Usage());
    return 2;
  }
  if (line->help) {
    std::fputs(app::CommandLine::Usage(), stdout);
    return 0;
  }

  folders::SetProfile(line->profile);
  FileLogSink logFile(FileLogSink::DefaultPath());

  SdlPlatformOptions options;
  const bool countedFrames = line->headlessFrames.has_value(); // on the manual clock
  options.headless = countedFrames && !line->inWindow;
  // A headless run makes no sound, unless the caller chose an audio driver.
  if (options.headless) ::setenv("SDL_AUDIODRIVER", "dummy", 0);

  FileSettingsStore store(FileSettingsStore::DefaultPath());
  CurrentStoreScope currentStore(store);

  auto platform = SdlPlatform::Create(options);
  if (!platform) return 1;
  // Silent, with a logged warning, when no sound device opens. It outlives the engine's audio sources.
  SdlAudioBackend audio;

  // Counted runs (headless, or in the window with --frames) step a manual clock at 60 frames a second, so a
  // screenshot shows the same frame every time, in the window as headless.
  ManualClock manualClock;
  EngineConfig config;
  config.platform = platform.get();
  if (countedFrames) config.clock = &manualClock;
  Engine engine(config);
  const InstantMessagingScope instantMessaging;

  ui::UiPainter painter(platform->Device(), platform->Fonts());
  ui::UiSystem& ui = engine.System<ui::UiSystem>();
  ui.SetPainter(&painter);
  ui.textInput = platform.get();
  ui.clearColor = ui::theme::kPaper;

  // This machine's store has no community pages of its own: the settings name them, and its update service.
  if (const DrawGameSettings* settings = DrawGameSettings::Setting()) {
    store::StoreSdk::SetCommunityPages(settings->BBS, settings->BBS + "/group/");
    store::StoreSdk::SetUpdateService(settings->storeURL(), QUIBBO_VERSION);
  }

  // The view manager shows the large toast's held message every frame; the small toast's holder is emptied here.
  Connection miniToasts;
  bool signIn = false;
  Handle<app::GameTour> runningTour;
  bool gameSceneBuilt = false;
  if (line->gallery) {
    RenderDevice* device = &platform->Device();
    engine.AddScene(app::GalleryScene::kName, [device](Scene& scene) { app::GalleryScene::Build(scene, device); });
    engine.LoadScene(app::GalleryScene::kName);
  } else {
    GameSceneOptions game;
    game.ui = &ui;
    game.audio = &audio;
    game.signIn = signIn = !line->noSignIn && !line->tour; // the tour walks the shell signed out
    game.codec = &platform->Codec();
    if (const DrawGameSettings* settings = DrawGameSettings::Setting()) {
      game.analyticsAppKey = settings->analyticsAppKey;
      game.analyticsChannel = settings->analyticsChannel;
    }
    const bool tour = line->tour, acceptFirstRun = line->acceptFirstRun;
    const int gameScene =
        engine.AddScene(GameScene::kName, [game, tour, acceptFirstRun, &runningTour, &gameSceneBuilt](Scene& scene) {
          GameScene::Build(scene, game);
          runningTour = BuildAppObjects(scene, tour, acceptFirstRun);
          gameSceneBuilt = true;
        });
    // The boot scene shows the health notice while the game scene is built behind it.
    engine.AddScene(LogoSceneController::kBootSceneName,
                    [gameScene](Scene& scene) { LogoSceneController::BuildBootScene(scene, gameScene); });
    engine.LoadScene(LogoSceneController::kBootSceneName);
    miniToasts = engine.AddPhaseHook(FramePhase::Update, [] { MiniAlertView::ShowCache(); });
  }

  if (!countedFrames) return engine.Run();

  // The last frame's picture is read back right after the UI has drawn it. The frame pacing draws every Nth frame,
  // so the last frame that drew is kept.
  int frames = *line->headlessFrames;
  Image lastFrame;
  int counted = 0;
  // `--headless end` runs the tour to its end, then as many frames as it takes to draw once more.
  auto touring = [&] {
    const app::GameTour* walk = runningTour.Get();
    // The boot scene runs before the game scene (and its tour) is built.
    return line->untilTourEnds && (!gameSceneBuilt || (walk && !walk->Finished()));
  };
  Connection capture = engine.AddPhaseHook(FramePhase::Render, [&] {
    if (!touring() && counted + engine.renderFrameInterval() + 1 > frames) lastFrame = platform->CaptureFrame();
  });
  // The start-up waits for real peers (the backend, the instant-messaging server): while it runs, frames follow
  // the wall clock and are not counted, so its bounded waits are real seconds and the counted frames show where
  // the start-up ended (the ready lobby, its closing dialog, or a window that waits for the player). Its own bounds
  // end it well within the limit here.
  constexpr auto kLongestStartUp = std::chrono::minutes(5);
  const auto startUpEnds = std::chrono::steady_clock::now() + kLongestStartUp;
  // The boot scene comes first: the start-up has begun before the game scene and its controller exist.
  auto startingUp = [signIn] {
    return signIn && (!GameStateController::instance || GameStateController::instance->StartingUp());
  };
  for (; counted < frames && !engine.IsQuitting(); ++counted) {
    manualClock.Advance(1.0 / 60.0);
    engine.RunFrame();
    while (startingUp() && !engine.IsQuitting() && std::chrono::steady_clock::now() < startUpEnds) {
      std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 60));
      manualClock.Advance(1.0 / 60.0);
      engine.RunFrame();
    }
    if (touring()) frames = std::max(frames, counted + engine.renderFrameInterval() + 2);
  }
  if (line->screenshotPath.empty()) return engine.exitCode();
  if (engine.IsQuitting() && counted < frames) {
    log::Info("the game closed at frame {}, before the screenshot's frame {}", counted, frames);
    return engine.exitCode();
  }
  if (lastFrame.Empty() || !platform->Codec().SavePng(lastFrame, line->screenshotPath)) {
    log::Error("could not write the screenshot to {}", line->screenshotPath);
    return 1;
  }
  log::Info("screenshot of frame {} written to {}", frames, line->screenshotPath);
  return engine.exitCode();
}
