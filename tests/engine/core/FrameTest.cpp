// The frame loop: phase order, render interval, clocks, pause, quit, URLs; and signals.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qb {
namespace {

using Lines = std::vector<std::string>;

// Writes its two update hooks to a list the test owns. Set `out` before the first frame, because
// the hooks use it unchecked.
class Probe : public Component {
public:
  Lines* out = nullptr;
  float value = 0;

protected:
  void Update() override { out->push_back("Update"); }
  void LateUpdate() override { out->push_back("LateUpdate"); }
};

TEST(Frame, PhasesRunInTheirDocumentedOrder) {
  test::FrameDriver driver;
  Lines order;
  auto& probe = driver->CreateObject("p").AddComponent<Probe>();
  probe.out = &order;
  std::vector<Connection> hooks;
  const std::pair<FramePhase, const char*> phases[] = {
      {FramePhase::PlatformEvents, "PlatformEvents"}, {FramePhase::NetworkReceive, "NetworkReceive"},
      {FramePhase::Input, "Input"},                   {FramePhase::NetworkSend, "NetworkSend"},
      {FramePhase::DeferredDestroy, "DeferredDestroy"}, {FramePhase::Render, "Render"},
      {FramePhase::EndOfFrame, "EndOfFrame"}};
  // The vector owns the connections: dropping one disconnects its hook, which the second half of
  // the test relies on.
  for (auto [phase, name] : phases)
    hooks.push_back(driver->AddPhaseHook(phase, [&order, name = std::string(name)] { order.push_back(name); }));
  // StartRoutine runs the body up to its first wait, so the first "Routine" line comes from the
  // first step. The list is a parameter because parameters live in the coroutine's frame, while a
  // capture would go with the temporary lambda.
  probe.StartRoutine([](Lines& o) -> Routine {
    for (;;) {
      co_await WaitForNextFrame();
      o.push_back("Routine");
    }
  }(order));
  // The setter writes the line, so the tween has to last beyond both steps to appear in each
  // expected order.
  tween::To<float>(&probe, [&] { return probe.value; }, [&](float v) {
    probe.value = v;
    order.push_back("Tween");
  }, 1.0f, 10.0f);
  driver.Step();
  EXPECT_EQ(order, (Lines{"PlatformEvents", "NetworkReceive", "Input", "Update", "Routine", "Tween", "LateUpdate",
                          "NetworkSend", "DeferredDestroy", "Render", "EndOfFrame"}));
  // A disconnected hook is not called again.
  hooks.clear();
  order.clear();
  // The update hooks, the routine and the tween do not depend on the phase hooks, so these four
  // lines remain.
  driver.Step();
  EXPECT_EQ(order, (Lines{"Update", "Routine", "Tween", "LateUpdate"}));
}

TEST(Frame, RenderIntervalRendersEveryNthFrameAndLogicEveryFrame) {
  test::FrameDriver driver;
  driver->SetRenderFrameInterval(2);
  int renders = 0, inputs = 0;
  Connection render = driver->AddPhaseHook(FramePhase::Render, [&] { ++renders; });
  Connection input = driver->AddPhaseHook(FramePhase::Input, [&] { ++inputs; });
  // With an interval of 2, six frames give six Input calls but three renders. The Render hook is
  // skipped together with the presenting.
  driver.Step(6);
  EXPECT_EQ(inputs, 6);
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(driver.platform.presentedFrames, 3);
}

TEST(Frame, ClocksScaleClampAndCount) {
  test::FrameDriver driver;
  // Quarter seconds are exact in binary, so the sums can be compared without a tolerance: 4 x 0.25
  // gives 1.0.
  driver.Step(4, 0.25);
  const FrameTime& t = driver->Time();
  EXPECT_EQ(t.frameCount, 4u);
  EXPECT_EQ(t.time, 1.0);
  EXPECT_EQ(t.deltaTime, 0.25f);
  driver->SetTimeScale(0.5f);
  // At half scale a 0.25 s frame adds 0.125 to the game time (1.125), while the unscaled time gets
  // the full step (1.25).
  driver.Step(1, 0.25);
  EXPECT_EQ(t.deltaTime, 0.125f);
  EXPECT_EQ(t.unscaledDeltaTime, 0.25f);
  EXPECT_EQ(t.time, 1.125);
  EXPECT_EQ(t.unscaledTime, 1.25);
  // A stall is cut to the maximum step, but real time runs on.
  driver->SetTimeScale(1);
  // The game delta is capped, but the real-time clock takes the whole stall: 1.25 + 10 = 11.25.
  driver.Step(1, 10.0);
  EXPECT_FLOAT_EQ(t.deltaTime, driver->maximumDeltaTime);
  EXPECT_EQ(t.realtime, 11.25);
  EXPECT_EQ(driver->RealtimeSinceStartup(), 11.25);
  EXPECT_EQ(driver->UtcNow(), driver.clock.UtcNow());
}

TEST(Frame, PauseNotifiesAndRunStopsOnQuitWithItsExitCode) {
  test::FrameDriver driver;
  std::vector<bool> notes;
  Connection pause = driver->onApplicationPause.Connect([&](bool paused) { notes.push_back(paused); });
  driver->SetPaused(true);
  // Setting the same state again raises nothing, so three calls give two notes.
  driver->SetPaused(true);
  driver->SetPaused(false);
  EXPECT_EQ(notes, (std::vector<bool>{true, false}));

  // Quit is called inside frame 3. The count is still 3 after Run returns, so no fourth frame
  // begins, and Run hands back the code given to Quit.
  Connection quitter = driver->AddPhaseHook(FramePhase::Update, [&] {
    if (driver->Time().frameCount == 3) driver->Quit(7);
  });
  EXPECT_EQ(driver->Run(), 7);
  EXPECT_EQ(driver->Time().frameCount, 3u);
}

TEST(Frame, OpenUrlPassesOnlyWebAddresses) {
  test::FrameDriver driver;
  test::CapturingLogSink sink;
  EXPECT_TRUE(driver->OpenURL("https://example.org/a?b=c"));
  // The scheme is matched without regard to case, and the address reaches the platform unchanged.
  EXPECT_TRUE(driver->OpenURL("HTTP://example.org"));
  EXPECT_FALSE(driver->OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(driver->OpenURL("javascript:alert(1)"));
  EXPECT_EQ(driver.platform.openedUrls, (Lines{"https://example.org/a?b=c", "HTTP://example.org"}));
  EXPECT_TRUE(sink.Contains("refused", LogLevel::Warning));
}

TEST(Signal, ListenersAddedOrRemovedDuringARaiseTakeEffectAsDocumented) {
  test::FrameDriver driver; // marks the main thread
  Signal<int> signal;
  Lines calls;
  Connection late;
  Connection second;
  // Captures `second` and `late` by reference, since `second` is connected after this listener and
  // `late` during the first raise.
  Connection first = signal.Connect([&](int v) {
    calls.push_back("first " + std::to_string(v));
    second.Disconnect(); // removed during the raise: not called, not even now
    if (!late.Connected())
      late = signal.Connect([&](int x) { calls.push_back("late " + std::to_string(x)); });
  });
  second = signal.Connect([&](int v) { calls.push_back("second " + std::to_string(v)); });
  // The first raise writes "first 1" alone: `second` is removed before its turn, and `late` joins
  // too late for this raise. The second raise reaches `late`.
  signal(1);
  signal(2);
  EXPECT_EQ(calls, (Lines{"first 1", "first 2", "late 2"}));
  {
    // Leaving the scope destroys the connection and so disconnects the listener before the next
    // raise.
    Connection scoped = signal.Connect([&](int) { calls.push_back("scoped"); });
  }
  calls.clear();
  signal(3);
  EXPECT_EQ(calls, (Lines{"first 3", "late 3"}));
  // A connection that outlives its signal disconnects harmlessly.
  Connection orphan;
  {
    Signal<> shortLived;
    orphan = shortLived.Connect([] {});
  }
  orphan.Disconnect();
  EXPECT_FALSE(orphan.Connected());
}

// A running listener changes the list in every way it can, then reads what it captured. The capture is one
// pointer, small enough to sit inside the listener's own storage: under AddressSanitizer each case fails if that
// storage went with the change.
TEST(Signal, AListenerThatChangesTheListWhileRunningKeepsItsOwnState) {
  test::FrameDriver driver;
  enum class Change { SubscribeMany, DisconnectItself, DestroyOthers, DestroySignal, DisconnectAll };
  struct State {
    Change change;
    // Held by pointer so that the DestroySignal case can destroy the signal from inside its own
    // raise.
    std::unique_ptr<Signal<>> signal = std::make_unique<Signal<>>();
    std::vector<Connection> others;
    Connection self;
    int calls = 0;
  };
  for (Change change : {Change::SubscribeMany, Change::DisconnectItself, Change::DestroyOthers,
                        Change::DestroySignal, Change::DisconnectAll}) {
    SCOPED_TRACE(static_cast<int>(change));
    State state{change};
    state.self = state.signal->Connect([s = &state] {
      switch (s->change) {
      case Change::SubscribeMany:
        for (int i = 0; i < 32; ++i) s->others.push_back(s->signal->Connect([] {}));
        break;
      case Change::DisconnectItself: s->self.Disconnect(); break;
      case Change::DestroyOthers: s->others.clear(); break;
      case Change::DestroySignal: s->signal.reset(); break;
      case Change::DisconnectAll: s->signal->DisconnectAll(); break;
      }
      ++s->calls; // reads the capture after the change
    });
    // Connected after the listener under test, so they are still waiting for their turn when it
    // changes the list.
    for (int i = 0; i < 3; ++i) state.others.push_back(state.signal->Connect([] {}));
    (*state.signal)();
    EXPECT_EQ(state.calls, 1);
    // After DestroySignal the pointer is null and there is nothing left to raise.
    if (!state.signal) continue;
    (*state.signal)();
    // Adding listeners or dropping the others leaves this one connected, so it counts a second
    // call. After DisconnectItself and DisconnectAll the count stays at 1.
    const bool stillSubscribed = change == Change::SubscribeMany || change == Change::DestroyOthers;
    EXPECT_EQ(state.calls, stillSubscribed ? 2 : 1);
  }
}

} // namespace
} // namespace qb
