// Tweens: the ease curves, the start value read when the delay ends, kills (also from completion callbacks),
// death with the target, the running count, awaiting, creation order, and shakes that return home.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qb {
namespace {

TEST(Ease, CurvesMatchTheirDefinitions) {
  struct Row {
    Ease ease;
    float t;
    float expected;
  };
  const Row rows[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InSine, 0.5f, 0.29289322f}, {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InFlash, 0.5f, 0.25f},      {Ease::InFlash, 0.9f, 0.81f},
      {Ease::OutBounce, 0.2f, 0.3025f},    {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutBounce, 0.8f, 0.94f},
      {Ease::OutBounce, 0.95f, 0.98453125f}, {Ease::OutBounce, 1 / 2.75f, 1.0f},
  };
  for (const Row& row : rows)
    EXPECT_NEAR(Evaluate(row.ease, row.t), row.expected, 1e-5f) << static_cast<int>(row.ease) << " at " << row.t;
  for (Ease ease : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::OutQuad, Ease::InFlash, Ease::OutBounce}) {
    EXPECT_EQ(Evaluate(ease, 0), 0.0f);
    EXPECT_EQ(Evaluate(ease, 1), 1.0f);
  }
}

// A component with a tweenable value, like a panel's alpha.
class Panel : public Component {
public:
  float alpha = 0;
  Vector3 offset;
  Tween Fade(float to, float duration) {
    return tween::To<float>(this, [this] { return alpha; }, [this](float a) { alpha = a; }, to, duration);
  }
};

class TweenTest : public ::testing::Test {
protected:
  TweenTest() : panel(driver->CreateObject("panel").AddComponent<Panel>()) {}
  test::FrameDriver driver;
  Panel& panel;
};

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
  panel.alpha = 0.2f;
  panel.Fade(1, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear);
  driver.AdvanceTo(0.125);
  panel.alpha = 0.5f; // changed during the delay: the tween starts from here
  driver.AdvanceTo(0.25);
  EXPECT_FLOAT_EQ(panel.alpha, 0.5f);
  driver.AdvanceTo(0.5);
  EXPECT_FLOAT_EQ(panel.alpha, 0.75f);
  driver.AdvanceTo(0.75);
  EXPECT_EQ(panel.alpha, 1.0f);
  EXPECT_EQ(tween::PlayingCount(), 0);
}

TEST_F(TweenTest, CompletesExactlyAtItsEndAndCallsBackOnce) {
  int completed = 0;
  Tween fade = panel.Fade(1, 0.5f).OnComplete([&] { ++completed; });
  driver.AdvanceTo(0.5 - test::FrameDriver::kFrame);
  EXPECT_LT(panel.alpha, 1.0f);
  EXPECT_TRUE(fade.IsActive());
  driver.AdvanceTo(0.5);
  EXPECT_EQ(panel.alpha, 1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(fade.IsActive());
  driver.Step(5);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillsByTargetAndIdWithAndWithoutCompleting) {
  auto& other = driver->CreateObject("other").AddComponent<Panel>();
  int callbacks = 0;
  panel.Fade(1, 1).OnComplete([&] { ++callbacks; });
  panel.Fade(1, 1).SetId(&panel).OnComplete([&] { ++callbacks; });
  other.Fade(1, 1).SetId(&panel).OnComplete([&] { ++callbacks; });
  EXPECT_EQ(tween::PlayingCount(), 3);
  driver.Step();
  EXPECT_EQ(tween::KillTweensById(&panel, true), 2);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(other.alpha, 1.0f);
  EXPECT_EQ(tween::KillTweensOf(&panel), 1);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(tween::PlayingCount(), 0);
}

TEST_F(TweenTest, KillDuringACompletionCallback) {
  // The first tween's callback kills itself (harmless), kills a running tween of the same target, completes a
  // third, and starts a new one, which survives and runs from the next frame.
  int thirdDone = 0;
  Tween second = panel.Fade(0.3f, 1);
  Tween third = tween::To<Vector3>(&panel, [&] { return panel.offset; }, [&](Vector3 v) { panel.offset = v; },
                                   {5, 0, 0}, 1).OnComplete([&] { ++thirdDone; });
  Tween fresh;
  Tween first;
  first = panel.Fade(1, 0.25f).OnComplete([&] {
    first.Kill();
    second.Kill();
    third.Complete();
    fresh = panel.Fade(0, 0.25f);
  });
  driver.AdvanceTo(0.25);
  EXPECT_FALSE(first.IsActive());
  EXPECT_FALSE(second.IsActive());
  EXPECT_EQ(thirdDone, 1);
  EXPECT_EQ(panel.offset, (Vector3{5, 0, 0}));
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_EQ(tween::PlayingCount(), 1);
  EXPECT_EQ(panel.alpha, 1.0f); // the new fade has not stepped yet
  driver.AdvanceTo(0.5);
  EXPECT_EQ(panel.alpha, 0.0f);
}

// Tracks are made in the tweens' slots. A setter that kills its own tween and starts others runs on in a track
// that stays alive (the new tweens take other slots); a finished track, and what its getter and setter hold, is let
// go when its slot is reused or the engine goes.
TEST_F(TweenTest, TracksLiveUntilTheirSlotIsReusedOrTheEngineGoes) {
  auto held = std::make_shared<int>(0);
  Tween self;
  int steps = 0;
  self = tween::To<float>(
      &panel, [held] { return 0.0f; },
      [&, held](float a) {
        ++steps;
        self.Kill();
        panel.Fade(a, 0.1f);
        panel.Fade(a, 0.1f);
        panel.alpha = a + static_cast<float>(*held); // the track's own state, read after the kill
      },
      1.0f, 1.0f);
  driver.Step();
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(self.IsActive());
  EXPECT_EQ(held.use_count(), 3); // the killed track keeps its getter and setter until its slot is reused
  driver.AdvanceTo(0.5);          // the two fades end; their slots and the killed one's are free
  for (int i = 0; i < 3; ++i) panel.Fade(1, 1);
  EXPECT_EQ(held.use_count(), 1);
  tween::To<float>(&panel, [held] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
  EXPECT_EQ(held.use_count(), 2);
  driver.engine.reset();
  EXPECT_EQ(held.use_count(), 1);
}

TEST_F(TweenTest, DiesSilentlyWithItsTarget) {
  bool called = false;
  Tween fade = panel.Fade(1, 1).OnComplete([&] { called = true; });
  driver.Step();
  driver->Destroy(panel.gameObject());
  driver.Step(2);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(called);
  EXPECT_EQ(tween::PlayingCount(), 0);
}

TEST_F(TweenTest, LaterTweenWinsTheFrameOnOneProperty) {
  panel.Fade(0.75f, 1).SetEase(Ease::Linear);
  panel.Fade(0.25f, 1).SetEase(Ease::Linear);
  for (int frame = 0; frame < 64; ++frame) {
    driver.Step();
    EXPECT_LT(panel.alpha, 0.26f) << frame;
  }
  EXPECT_EQ(panel.alpha, 0.25f);
}

TEST_F(TweenTest, RoutineAwaitsCompletionOrKill) {
  class Host : public Component {};
  Host& host = driver->CreateObject("h").AddComponent<Host>();
  double doneAt = -1;
  Tween fade = panel.Fade(1, 0.5f);
  host.StartRoutine([](Tween t, double& at, Engine& e) -> Routine {
    co_await t;
    at = e.Time().time;
  }(fade, doneAt, *driver));
  driver.AdvanceTo(0.5);
  EXPECT_LT(doneAt, 0); // completed in this frame's Tweens phase, after the Routines phase
  driver.Step();
  EXPECT_EQ(doneAt, 0.5 + test::FrameDriver::kFrame);

  bool ended = false;
  Tween killed = panel.Fade(0, 5);
  host.StartRoutine([](Tween t, bool& e) -> Routine {
    co_await t;
    e = true;
  }(killed, ended));
  killed.Kill();
  driver.Step();
  EXPECT_TRUE(ended);
}

TEST_F(TweenTest, ShakePunchAndJumpEndOnTheirRestingValue) {
  auto get = [&] { return panel.offset; };
  auto set = [&](Vector3 v) { panel.offset = v; };
  panel.offset = {10, 20, 0};
  tween::Shake(&panel, get, set, 0.25f, {30, 30, 0}, 10, 90, true);
  float furthest = 0;
  while (tween::PlayingCount() > 0) {
    driver.Step();
    furthest = std::max(furthest, (panel.offset - Vector3{10, 20, 0}).Length());
  }
  EXPECT_EQ(panel.offset, (Vector3{10, 20, 0}));
  EXPECT_GT(furthest, 1.0f);
  EXPECT_LE(furthest, 30.0f * std::sqrt(2.0f));

  tween::Punch(&panel, get, set, {1, 1, 1}, 0.125f, 10, 1);
  driver.AdvanceTo(driver.Now() + 0.125);
  EXPECT_EQ(panel.offset, (Vector3{10, 20, 0}));

  float highest = 0;
  tween::Jump(&panel, get, set, {10, 20, 0}, 50, 1, 0.25f);
  while (tween::PlayingCount() > 0) {
    driver.Step();
    highest = std::max(highest, panel.offset.y - 20);
  }
  EXPECT_NEAR(highest, 50, 1.0f);
  EXPECT_EQ(panel.offset, (Vector3{10, 20, 0}));
}

} // namespace
} // namespace qb
