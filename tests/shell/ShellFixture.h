// A headless engine with a canvas, the input dispatcher, the dim mask and the busy indicator, a sound controller on
// the recording audio backend, and a component whose routines stand in for the callers of the shell's routines.
#pragma once

#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/routine/Task.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/SoundController.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::test {

// Runs routines on behalf of a test, the way a view manager or a network operation would.
class RoutineRunner : public Component {
public:
  RoutineHandle Run(Routine routine) { return StartRoutine(std::move(routine)); }
};

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    driver->System<ui::UiSystem>(); // takes the input queue each frame and draws, as in the game
    Scene& scene = driver->ActiveScene();
    canvas = &ui::UiFactory::CreateCanvas(scene, "Canvas");
    events = ui::UiFactory::CreateEventSystem(scene).GetComponent<ui::EventSystem>();
    masks = &DialogMasks::Build(*canvas);
    circle = &ConnectionCircle::Build(*canvas, *masks);
    sound = &SoundController::Build(scene.CreateObject("Audio"), audio);
    runner = &scene.CreateObject("Runner").AddComponent<RoutineRunner>();
    driver.Step();
  }

  // Whether the recording backend was asked to play the clip (by name) since the calls were last cleared.
  bool Played(const std::string& clip) const {
    for (const auto& call : audio.Calls())
      if (call.kind == NullAudioBackend::CallKind::Play && call.clip == clip) return true;
    return false;
  }
  float MaskAlpha() const { return masks->image->color.a; }
  bool MaskShown() const { return masks->image->enabled(); }
  bool CircleActive() const { return circle->gameObject().activeSelf(); }

  NullAudioBackend audio; // outlives the scene's audio players
  FrameDriver driver;
  GameObject* canvas = nullptr;
  ui::EventSystem* events = nullptr;
  DialogMasks* masks = nullptr;
  ConnectionCircle* circle = nullptr;
  SoundController* sound = nullptr;
  RoutineRunner* runner = nullptr;
};

} // namespace qb::test
