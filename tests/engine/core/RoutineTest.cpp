// Routines: waits end exactly at their deadline, routines stop with their owner, nesting, values, time-outs,
// futures and other routines.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Worker.h"
#include "engine/routine/Routine.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qb {
namespace {

// An empty component: routines need an owner, and its activity decides whether they run.
class Host : public Component {};

class RoutineTest : public ::testing::Test {
protected:
  // Members are built in the order of their declaration, so `driver` has to stand before `host`,
  // which is made from it.
  RoutineTest() : host(driver->CreateObject("host").AddComponent<Host>()) {}
  test::FrameDriver driver;
  Host& host;
  std::vector<std::string> trace;
};

TEST(Routine, TimeWaitEndsInTheFrameThatReachesTheDeadline) {
  // Frames of 0.25 s from t = 0: a wait of `seconds` started at t = 0 ends in the frame whose time reaches it.
  struct Row {
    double seconds;
    double resumedAt;
  };
  // Waits round up to whole frames: 0.9 s ends at 1.0 and 1.1 s at 1.25. A wait of 0 still gives
  // up the current frame and ends at 0.25.
  const Row rows[] = {{1.0, 1.0}, {0.9, 1.0}, {1.1, 1.25}, {0.25, 0.25}, {0.0, 0.25}, {0.01, 0.25}};
  for (const Row& row : rows) {
    test::FrameDriver local;
    Host& owner = local->CreateObject("o").AddComponent<Host>();
    // Negative means not resumed yet. The loop below gives up at 5 s, so a wait that never ends
    // fails the test and does not hang it.
    double resumedAt = -1;
    // The lambda has no captures and gets all it needs as parameters. The lambda object is gone
    // after this statement, but the coroutine's frame keeps its parameters across the waits.
    owner.StartRoutine([](double seconds, double& at, Engine& engine) -> Routine {
      co_await WaitForSeconds(seconds);
      at = engine.Time().time;
    }(row.seconds, resumedAt, *local));
    while (resumedAt < 0 && local.Now() < 5) local.Step(1, 0.25);
    EXPECT_EQ(resumedAt, row.resumedAt) << "wait " << row.seconds;
  }
}

TEST_F(RoutineTest, ScaledWaitStandsStillAtTimeScaleZeroRealtimeWaitDoesNot) {
  bool scaled = false, real = false;
  host.StartRoutine([](bool& done) -> Routine {
    co_await WaitForSeconds(0.5);
    done = true;
  }(scaled));
  host.StartRoutine([](bool& done) -> Routine {
    co_await WaitForSecondsRealtime(0.5);
    done = true;
  }(real));
  driver->SetTimeScale(0);
  // Game time stands still for these 0.75 s, so the scaled wait still has its full 0.5 s to go,
  // while the real-time wait has ended.
  driver.AdvanceTo(0.75);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
  driver->SetTimeScale(1);
  // The scale came back at 0.75, so the wait is due at 0.75 + 0.5 = 1.25 and must still be open
  // one frame earlier.
  driver.AdvanceTo(1.25 - test::FrameDriver::kFrame);
  EXPECT_FALSE(scaled);
  driver.AdvanceTo(1.25); // 0.5 s of game time since the scale came back
  EXPECT_TRUE(scaled);
}

TEST_F(RoutineTest, StartRunsToTheFirstWaitAndNextFrameWaitsOneFrame) {
  host.StartRoutine([](std::vector<std::string>& t, Engine& e) -> Routine {
    t.push_back("start " + std::to_string(e.Time().frameCount));
    co_await WaitForNextFrame();
    t.push_back("next " + std::to_string(e.Time().frameCount));
    co_await WaitForEndOfFrame();
    t.push_back("end " + std::to_string(e.Time().frameCount));
    co_await WaitForEndOfFrame();
    t.push_back("end " + std::to_string(e.Time().frameCount));
  }(trace, *driver));
  // Written inside StartRoutine, before the first step.
  EXPECT_EQ(trace, (std::vector<std::string>{"start 0"}));
  driver.Step(3);
  // An end-of-frame wait begun during frame 1 ends in frame 1, but one begun at the end of frame 1
  // lasts until the end of frame 2. The third step has nothing left to run.
  EXPECT_EQ(trace, (std::vector<std::string>{"start 0", "next 1", "end 1", "end 2"}));
}

TEST(Routine, StopsWithItsOwnerAndWaitsAreCancelledWithIt) {
  // The owner goes inactive, is disabled, or is destroyed: the routine never resumes, and its frame is
  // destroyed at once (its locals' destructors run).
  enum class Ending { Deactivate, Disable, Destroy };
  for (Ending ending : {Ending::Deactivate, Ending::Disable, Ending::Destroy}) {
    test::FrameDriver local;
    Host& owner = local->CreateObject("o").AddComponent<Host>();
    // Its destructor sets the flag, which shows when the coroutine's frame is destroyed even
    // though the body never reaches its end.
    struct Guard {
      bool* flag;
      ~Guard() { *flag = true; }
    };
    bool resumed = false, destroyed = false;
    RoutineHandle handle = owner.StartRoutine([](bool& r, bool& d) -> Routine {
      Guard guard{&d};
      co_await WaitForSeconds(0.5);
      r = true;
    }(resumed, destroyed));
    local.Step();
    ASSERT_TRUE(handle.IsRunning());
    if (ending == Ending::Deactivate) owner.gameObject().SetActive(false);
    if (ending == Ending::Disable) owner.SetEnabled(false);
    if (ending == Ending::Destroy) local->Destroy(owner.gameObject());
    // Checked before another step: the frame goes inside the call that stops the owner, not at the
    // next pass.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(handle.IsRunning());
    // Brings the owner back, to show that its stopped routine does not come back with it. A
    // destroyed owner is left alone.
    if (ending != Ending::Destroy) {
      owner.gameObject().SetActive(true);
      owner.SetEnabled(true);
    }
    local.AdvanceTo(2);
    EXPECT_FALSE(resumed);
  }
}

class StartsInAwake : public Component {
public:
  int ticks = 0;

protected:
  void Awake() override {
    // The component already counts as active and enabled while Awake runs, so the start is
    // accepted.
    StartRoutine([](StartsInAwake& self) -> Routine {
      for (;;) {
        ++self.ticks;
        co_await WaitForNextFrame();
      }
    }(*this));
  }
};

TEST_F(RoutineTest, StartInAwakeRunsAndStartOnInactiveComponentIsRefusedAndLogged) {
  auto& early = driver->CreateObject("early").AddComponent<StartsInAwake>();
  driver.Step(2);
  // One tick at the start inside AddComponent, then one in each of the two frames.
  EXPECT_EQ(early.ticks, 3);

  test::CapturingLogSink sink;
  host.gameObject().SetActive(false);
  bool ran = false;
  RoutineHandle handle = host.StartRoutine([](bool& r) -> Routine {
    r = true;
    co_return;
  }(ran));
  // Calling the coroutine only creates it. Its body waits for StartRoutine to accept it, so a
  // refused routine runs none of its code.
  EXPECT_FALSE(ran);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(sink.Contains("not active and enabled", LogLevel::Warning));
}

// A view with an overridable fade routine, awaited by a caller that owns it.
class View : public Component {
public:
  // A Task does its work for the caller that awaits it and hands back a value, so an override can
  // await the base version and build on it.
  virtual Task<int> FadeOut(double duration) {
    co_await WaitForSeconds(duration);
    co_return 1;
  }
};
class SlowView : public View {
public:
  Task<int> FadeOut(double duration) override {
    // The qualified name calls the base version directly; a plain call would come back to this
    // override. A duration of 0.25 waits 0.5 s, and the result is 1 + 10 = 11.
    int base = co_await View::FadeOut(duration * 2);
    co_return base + 10;
  }
};

TEST_F(RoutineTest, NestedVirtualRoutinesReturnValuesAndRunInTheCallersRoutine) {
  auto& view = driver->CreateObject("v").AddComponent<SlowView>();
  int result = 0;
  double at = 0;
  RoutineHandle handle = host.StartRoutine([](View& v, int& out, double& when, Engine& e) -> Routine {
    out = co_await v.FadeOut(0.25);
    when = e.Time().time;
  }(view, result, at, *driver));
  driver.AdvanceTo(1);
  EXPECT_EQ(result, 11);
  EXPECT_EQ(at, 0.5);
  EXPECT_FALSE(handle.IsRunning());

  // The nested routine belongs to the caller's owner: disabling the view does not stop it, stopping the
  // host does.
  result = 0;
  host.StartRoutine([](View& v, int& out) -> Routine { out = co_await v.FadeOut(0.25); }(view, result));
  // The view only supplies the code. The waits belong to the host's routine, so the fade begun at
  // 1 s still finishes before 2 s.
  view.SetEnabled(false);
  driver.AdvanceTo(2);
  EXPECT_EQ(result, 11);
  result = 0;
  host.StartRoutine([](View& v, int& out) -> Routine { out = co_await v.FadeOut(0.25); }(view, result));
  // Stops the outer routine while it is inside the nested wait, so the assignment to `out` never
  // happens.
  host.StopAllRoutines();
  driver.AdvanceTo(3);
  EXPECT_EQ(result, 0);
}

TEST(Routine, WithTimeoutCancelsTheChildOrLetsItFinishOnTheDeadline) {
  struct Row {
    double childSeconds;
    double timeout;
    bool inTime;
    double endedAt;
  };
  // The child ends first, the timeout ends first, or both fall on the same frame. In the tie the
  // child counts as in time.
  const Row rows[] = {{0.5, 1.0, true, 0.5}, {2.0, 1.0, false, 1.0}, {1.0, 1.0, true, 1.0}};
  for (const Row& row : rows) {
    test::FrameDriver local;
    Host& owner = local->CreateObject("o").AddComponent<Host>();
    struct Guard {
      bool* flag;
      ~Guard() { *flag = true; }
    };
    bool childFinished = false, childGone = false;
    // Empty until WithTimeout returns, which tells "timed out" (false) apart from "no answer yet".
    std::optional<bool> answer;
    double endedAt = 0;
    owner.StartRoutine([](const Row& r, bool& finished, bool& gone, std::optional<bool>& out, double& at,
                          Engine& e) -> Routine {
      auto child = [](double seconds, bool& f, bool& g) -> Routine {
        Guard guard{&g};
        co_await WaitForSeconds(seconds);
        f = true;
      };
      out = co_await WithTimeout(child(r.childSeconds, finished, gone), r.timeout);
      at = e.Time().time;
    }(row, childFinished, childGone, answer, endedAt, *local));
    local.AdvanceTo(3, 0.25);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, row.inTime);
    EXPECT_EQ(childFinished, row.inTime);
    // The child's frame is destroyed either way, whether it ran to its end or was cancelled.
    EXPECT_TRUE(childGone);
    EXPECT_EQ(endedAt, row.endedAt);
  }
}

TEST_F(RoutineTest, WaitsForPredicateAnotherRoutineAndAWorkerResult) {
  bool flag = false;
  std::vector<std::string> order;
  RoutineHandle first = host.StartRoutine([](bool& f, std::vector<std::string>& o) -> Routine {
    co_await WaitUntil([&f] { return f; });
    o.push_back("predicate");
  }(flag, order));
  host.StartRoutine([](RoutineHandle other, std::vector<std::string>& o) -> Routine {
    // Awaiting a handle waits until that routine has ended, so "other" must follow "predicate".
    co_await other;
    o.push_back("other");
  }(first, order));
  driver.Step(3);
  EXPECT_TRUE(order.empty());
  flag = true;
  // Two frames leave room for the second routine to notice the end of the first one a frame later.
  driver.Step(2);
  EXPECT_EQ(order, (std::vector<std::string>{"predicate", "other"}));

  Async<int> work = RunOnWorker([] { return 42; });
  AsyncStatus status = AsyncStatus::Pending;
  // Awaiting an async result gives its status, not its value, so failure and cancelling need no
  // exception. The value is read from the result itself.
  host.StartRoutine([](Async<int> w, AsyncStatus& s) -> Routine { s = co_await w; }(work, status));
  // The worker runs in real time while the driver's frames do not wait for it. Yielding gives its
  // thread a turn, and the step limit ends the loop if no result comes.
  ASSERT_TRUE(driver.StepUntil([&] {
    std::this_thread::yield();
    return status != AsyncStatus::Pending;
  }, 100000));
  EXPECT_EQ(status, AsyncStatus::Completed);
  EXPECT_EQ(work.Result(), 42);

  // A canceled result ends the wait too.
  Promise<void> never;
  Async<void> canceled = never.GetAsync();
  status = AsyncStatus::Pending;
  host.StartRoutine([](Async<void> w, AsyncStatus& s) -> Routine { s = co_await w; }(canceled, status));
  driver.Step();
  EXPECT_EQ(status, AsyncStatus::Pending);
  canceled.Cancel();
  driver.Step();
  EXPECT_EQ(status, AsyncStatus::Canceled);
}

TEST_F(RoutineTest, ExceptionReachesTheAwaiterAndAnUncaughtOneEndsTheRoutineWithALogLine) {
  test::CapturingLogSink sink;
  std::string caught;
  host.StartRoutine([](std::string& c) -> Routine {
    auto failing = []() -> Task<int> {
      // Waiting first makes the exception leave a task that was suspended and resumed, not one
      // still in its first run.
      co_await WaitForNextFrame();
      throw std::runtime_error("boom");
    };
    try {
      co_await failing();
    } catch (const std::runtime_error& e) {
      c = e.what();
    }
    co_await WaitForNextFrame();
    // No one awaits this routine, so the scheduler catches the exception, logs its text as an
    // error and drops the routine. The frame loop goes on.
    throw std::runtime_error("uncaught");
  }(caught));
  driver.Step(3);
  EXPECT_EQ(caught, "boom");
  EXPECT_TRUE(sink.Contains("uncaught", LogLevel::Error));
  EXPECT_EQ(driver->System<RoutineScheduler>().RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutinesStartedOrStoppedDuringAPassTakeEffectAsDocumented) {
  // Frame 1: A resumes, stops B (which would resume later in the same pass) and starts C, which runs to its first
  // wait at once and resumes first in frame 2.
  std::vector<std::string> log;
  RoutineHandle b;
  // `name` is taken by value so that the coroutine's frame holds its own copy across the waits.
  // The list and the engine are references and must outlive the routine.
  auto tick = [](std::string name, std::vector<std::string>& out, Engine& e) -> Routine {
    for (;;) {
      out.push_back(name + std::to_string(e.Time().frameCount));
      co_await WaitForNextFrame();
    }
  };
  // `victim` is a reference because `b` is assigned after this routine has started. A copy would
  // still be the empty handle.
  host.StartRoutine([](Host& h, RoutineHandle& victim, std::vector<std::string>& out, Engine& e,
                       decltype(tick) make) -> Routine {
    co_await WaitForNextFrame();
    h.StopRoutine(victim);
    h.StartRoutine(make("C", out, e));
  }(host, b, log, *driver, tick));
  b = host.StartRoutine(tick("B", log, *driver));
  // Drops the line B wrote when it started in frame 0.
  log.clear();
  driver.Step(2);
  // "B1" is missing because B was stopped before its turn in frame 1. C writes "C1" as it starts
  // and is not resumed again in that pass, so "C2" belongs to frame 2.
  EXPECT_EQ(log, (std::vector<std::string>{"C1", "C2"}));
  EXPECT_FALSE(b.IsRunning());
}

TEST_F(RoutineTest, RoutineThatStopsItsOwnOwnerEndsAtItsNextWait) {
  bool after = false, resumed = false;
  host.StartRoutine([](Host& h, bool& a, bool& r) -> Routine {
    co_await WaitForNextFrame();
    // The running body cannot be destroyed under its own feet, so stopping takes effect when it
    // next gives up control.
    h.gameObject().SetActive(false);
    a = true; // still running until the next wait
    co_await WaitForNextFrame();
    r = true;
  }(host, after, resumed));
  driver.Step(3);
  EXPECT_TRUE(after);
  EXPECT_FALSE(resumed);
  EXPECT_EQ(driver->System<RoutineScheduler>().RunningCount(), 0u);
}

} // namespace
} // namespace qb
