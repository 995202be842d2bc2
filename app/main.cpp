// The game client's entry point: reads the command line, opens the window (or runs headless for a screenshot),
// sets up the user interface's drawing and input, and runs the frames.
#include "app/CommandLine.h"
#include "app/GalleryScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace qb;
  std::string error;
  const auto line = app::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) {
    std::fprintf(stderr, "quibbo: %s\n%s", error.c_str(), app::CommandLine::Usage());
    return 2;
  }
  if (line->help) {
    std::fputs(app::CommandLine::Usage(), stdout);
    return 0;
  }

  SdlPlatformOptions options;
  options.headless = line->headlessFrames.has_value();
  auto platform = SdlPlatform::Create(options);
  if (!platform) return 1;

  // Headless runs step a manual clock at 60 frames a second, so a screenshot shows the same frame every time.
  ManualClock manualClock;
  EngineConfig config;
  config.platform = platform.get();
  if (options.headless) config.clock = &manualClock;
  Engine engine(config);

  ui::UiPainter painter(platform->Device(), platform->Fonts());
  ui::UiSystem& ui = engine.System<ui::UiSystem>();
  ui.SetPainter(&painter);
  ui.textInput = platform.get();
  ui.clearColor = ui::theme::kPaper;

  RenderDevice* device = &platform->Device();
  engine.AddScene(app::GalleryScene::kName, [device](Scene& scene) { app::GalleryScene::Build(scene, device); });
  engine.LoadScene(app::GalleryScene::kName);

  if (!options.headless) return engine.Run();

  // The last frame's picture is read back right after the UI has drawn it.
  const int frames = *line->headlessFrames;
  Image lastFrame;
  Connection capture = engine.AddPhaseHook(FramePhase::Render, [&] {
    if (engine.Time().frameCount == static_cast<std::uint64_t>(frames)) lastFrame = platform->CaptureFrame();
  });
  for (int i = 0; i < frames && !engine.IsQuitting(); ++i) {
    manualClock.Advance(1.0 / 60.0);
    engine.RunFrame();
  }
  if (line->screenshotPath.empty()) return engine.exitCode();
  if (lastFrame.Empty() || !platform->Codec().SavePng(lastFrame, line->screenshotPath)) {
    log::Error("could not write the screenshot to {}", line->screenshotPath);
    return 1;
  }
  log::Info("screenshot of frame {} written to {}", frames, line->screenshotPath);
  return 0;
}
