// A headless engine with a canvas, the input dispatcher and round-number glyph metrics, and helpers that push
// pointer events through the platform's input queue and step a frame.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/InputQueue.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/FakeGlyphMetrics.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

namespace qb::ui::test {

class UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    driver->System<UiSystem>().SetGlyphMetrics(&metrics, &metrics);
    canvas = &UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
    events = UiFactory::CreateEventSystem(driver->ActiveScene()).GetComponent<EventSystem>();
    driver.Step();
  }

  // Canvas coordinates, y down.
  void Pointer(PointerPhase phase, Vector2 at, int id = 0) {
    PointerEvent event;
    event.phase = phase;
    event.pointerId = id;
    event.position = {at.x, at.y};
    event.pressed = phase == PointerPhase::Down || phase == PointerPhase::Move;
    driver->System<InputQueue>().Push(event);
  }
  void Click(Vector2 at) {
    Pointer(PointerPhase::Down, at);
    Pointer(PointerPhase::Up, at);
    driver.Step();
  }

  qb::test::FrameDriver driver;
  FakeGlyphMetrics metrics;
  GameObject* canvas = nullptr;
  EventSystem* events = nullptr;
};

} // namespace qb::ui::test
