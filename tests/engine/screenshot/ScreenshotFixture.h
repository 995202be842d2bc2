// A headless SDL platform (dummy video driver, software renderer, 540 x 960, the reference canvas at half scale)
// with an engine, the UI painter and an empty canvas; Shot() runs a frame and reads back what it drew.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ManualClock.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/InputQueue.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace qb::ui::test {

class ScreenshotTest : public ::testing::Test {
protected:
  static constexpr Rgba8 kBackground{255, 255, 255, 255};

  void SetUp() override {
    SdlPlatformOptions options;
    options.headless = true;
    platform = SdlPlatform::Create(options);
    ASSERT_TRUE(platform) << "the headless SDL platform (and the Noto Sans CJK fonts) must be available";
    EngineConfig config;
    config.clock = &clock;
    config.platform = platform.get();
    engine = std::make_unique<Engine>(config);
    painter = std::make_unique<UiPainter>(platform->Device(), platform->Fonts());
    UiSystem& ui = engine->System<UiSystem>();
    ui.SetPainter(painter.get());
    ui.clearColor = Color::White();
    canvas = &UiFactory::CreateCanvas(engine->ActiveScene(), "Canvas");
    events = UiFactory::CreateEventSystem(engine->ActiveScene()).GetComponent<EventSystem>();
  }
  void TearDown() override {
    engine.reset();
    painter.reset();
    platform.reset();
  }

  // Runs one frame and returns the drawn canvas at output resolution (half the canvas units).
  qb::Image Shot() {
    clock.Advance(1.0 / 60.0);
    qb::Image frame;
    Connection capture = engine->AddPhaseHook(FramePhase::Render, [&] { frame = platform->CaptureFrame(); });
    engine->RunFrame();
    return frame;
  }

  // Pixels in the output-pixel rectangle that differ from the background.
  static int Inked(const qb::Image& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!(image.GetPixel(x, y) == kBackground)) ++count;
    return count;
  }

  void Pointer(PointerPhase phase, Vector2 canvasPoint) {
    PointerEvent event;
    event.phase = phase;
    event.position = {canvasPoint.x, canvasPoint.y};
    event.pressed = phase != PointerPhase::Up;
    engine->System<InputQueue>().Push(event);
  }

  ManualClock clock;
  std::unique_ptr<SdlPlatform> platform;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<UiPainter> painter;
  GameObject* canvas = nullptr;
  EventSystem* events = nullptr;
};

} // namespace qb::ui::test
