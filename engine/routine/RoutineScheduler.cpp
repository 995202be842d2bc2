// The routine scheduler, and the routine operations of Component that it serves.
#include "engine/routine/RoutineScheduler.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

#include <exception>

namespace qb {

bool RoutineHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(*this); }

RoutineScheduler::RoutineScheduler(Engine& engine) : engine_(engine) {
  routinesHook_ = engine.AddPhaseHook(FramePhase::Routines, [this] { Pass(false); });
  endOfFrameHook_ = engine.AddPhaseHook(FramePhase::EndOfFrame, [this] { Pass(true); });
}

RoutineScheduler::~RoutineScheduler() {
  for (std::size_t i = 0; i < runs_.ActiveSlots(); ++i)
    if (RoutineRun* run = runs_.ActiveAt(i)) run->task.Reset();
}

const FrameTime& RoutineScheduler::Time() const { return engine_.Time(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  QB_ASSERT_MAIN_THREAD();
  if (!routine.Valid()) return {};
  RoutineRun& run = runs_.Acquire();
  run.scheduler = this;
  run.task = std::move(routine);
  run.owner = Handle<Component>(owner);
  run.leaf = run.task.handle();
  run.wait = {};
  run.timeouts = nullptr;
  run.stopRequested = false;
  run.task.handle().promise().run = &run;
  ++owner.ownedRoutines_;
  const RoutineHandle handle(this, run.index, run.generation);
  Resume(run); // up to its first wait, now
  return handle;
}

RoutineRun* RoutineScheduler::Lookup(const RoutineHandle& handle) const {
  return handle.scheduler() == this ? runs_.Lookup(handle.index(), handle.generation()) : nullptr;
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
  const RoutineRun* run = Lookup(handle);
  return run && !run->stopRequested;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (RoutineRun* run = Lookup(handle)) Finish(*run);
}

void RoutineScheduler::StopAllOwnedBy(const Component& owner) {
  // Index loop: destroying a routine's frames may start or stop others.
  for (std::size_t i = 0; i < runs_.ActiveSlots() && owner.ownedRoutines_ > 0; ++i) {
    RoutineRun* run = runs_.ActiveAt(i);
    if (run && run->owner.Get() == &owner) Finish(*run);
  }
}

// Ends a run: a run that is executing right now is only marked, and ends when it next suspends (its code cannot
// be destroyed under its own feet); any other is destroyed at once.
void RoutineScheduler::Finish(RoutineRun& run) {
  if (run.activeSlot < 0) return;
  if (run.resuming) {
    run.stopRequested = true;
    return;
  }
  if (Component* owner = run.owner.Get(); owner && owner->ownedRoutines_ > 0) --owner->ownedRoutines_;
  run.owner = nullptr;
  run.timeouts = nullptr;
  run.leaf = {};
  Routine task = std::move(run.task);
  runs_.Release(run, false); // nothing of the run executes any more: the slot may be reused at once
  if (task.Done()) {
    if (std::exception_ptr error = task.handle().promise().exception) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        log::Error("routine ended by an exception: {}", e.what());
      } catch (...) {
        log::Error("routine ended by an exception");
      }
    }
  }
  task.Reset(); // may run destructors that start or stop routines; the run is already free
}

void RoutineScheduler::Resume(RoutineRun& run) {
  run.resuming = true;
  run.wait = {};
  run.leaf.resume();
  run.resuming = false;
  if (run.stopRequested || run.task.Done()) {
    run.stopRequested = false;
    Finish(run);
  }
}

bool RoutineScheduler::CheckTimeouts(RoutineRun& run) {
  const FrameTime& time = engine_.Time();
  RoutineTimeout* expired = nullptr; // the outermost one that has passed wins: it cancels the inner ones too
  for (RoutineTimeout* t = run.timeouts; t; t = t->outer)
    if ((t->realtime ? time.realtime : time.time) >= t->deadline) expired = t;
  if (!expired) return false;
  run.timeouts = expired->outer;
  expired->timedOut = true;
  run.leaf = expired->awaiting;
  run.resuming = true; // a stop asked for by the child's destructors waits until this is over
  expired->child->Reset();
  run.resuming = false;
  if (run.stopRequested) {
    run.stopRequested = false;
    Finish(run);
    return true;
  }
  Resume(run);
  return true;
}

void RoutineScheduler::Pass(bool endOfFrame) {
  inEndOfFrame_ = endOfFrame;
  runs_.BeginPass();
  const std::uint64_t frame = engine_.Time().frameCount;
  const FrameTime& time = engine_.Time();
  const std::size_t count = runs_.ActiveSlots();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineRun* run = runs_.ActiveAt(i);
    if (!run) continue;
    const Component* owner = run->owner.Get();
    if (!owner || !owner->isActiveAndEnabled()) { // e.g. started in Awake by a component that never went live
      Finish(*run);
      continue;
    }
    const RoutineWait& wait = run->wait;
    if (wait.endOfFrame == endOfFrame && frame >= wait.notBeforeFrame &&
        (!wait.ready || wait.ready(wait.self, time))) {
      Resume(*run);
      if (run->activeSlot < 0) continue;
    }
    if (!endOfFrame && run->timeouts) CheckTimeouts(*run);
  }
  inEndOfFrame_ = false;
  runs_.EndPass();
}

// --- Component's routine operations ---------------------------------------------------------------------------

RoutineHandle Component::StartRoutine(Routine routine) {
  // Active and enabled, or about to be (in Awake, before OnEnable).
  if (!live_ && !(gameObject_->activeInHierarchy() && enabled_ && !IsDestroying())) {
    log::Warning("StartRoutine: '{}' is not active and enabled; the routine does not run", gameObject().name());
    return {};
  }
  return gameObject().scene().engine().System<RoutineScheduler>().Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& routine) {
  if (routine.scheduler()) routine.scheduler()->Stop(routine);
}

void Component::StopAllRoutines() {
  if (ownedRoutines_ > 0) gameObject().scene().engine().System<RoutineScheduler>().StopAllOwnedBy(*this);
}

} // namespace qb
