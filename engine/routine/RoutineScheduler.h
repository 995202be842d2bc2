// Runs the started routines of an engine: resumes each one whose wait is over in the Routines phase (or the
// EndOfFrame phase, for end-of-frame waits), once per frame at most, in the order they were started; routines
// started during a pass are first checked in the next one. Stops a component's routines when it stops being
// active and enabled or is destroyed. Main thread only.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/FrameTime.h"
#include "engine/core/SlotPool.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/routine/RoutineRun.h"


namespace qb {

class Engine;

class RoutineScheduler final : public EngineSystem {
public:
  explicit RoutineScheduler(Engine& engine);
  ~RoutineScheduler() override;

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAllOwnedBy(const Component& owner);
  bool IsRunning(const RoutineHandle& handle) const;
  // The routines running now.
  std::size_t RunningCount() const { return runs_.ActiveCount(); }

  const FrameTime& Time() const;
  // Whether the EndOfFrame pass is running (an end-of-frame wait started in it waits for the next frame's).
  bool InEndOfFramePass() const { return inEndOfFrame_; }

  void OnComponentStopped(Component& component) override { StopAllOwnedBy(component); }

private:
  void Pass(bool endOfFrame);
  void Resume(RoutineRun& run);
  bool CheckTimeouts(RoutineRun& run);
  void Finish(RoutineRun& run);
  RoutineRun* Lookup(const RoutineHandle& handle) const;

  Engine& engine_;
  SlotPool<RoutineRun> runs_;
  bool inEndOfFrame_ = false;
  Connection routinesHook_;
  Connection endOfFrameHook_;
};

} // namespace qb
