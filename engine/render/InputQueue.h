// This frame's input events, handed from the platform (which pushes them while polling, at the start of the frame)
// to the input dispatcher (which takes them in the Input phase). Tests push synthetic events here. Main thread.
#pragma once

#include "engine/core/EngineSystem.h"
#include "engine/render/InputEvent.h"

#include <vector>

namespace qb {

class Engine;

class InputQueue : public EngineSystem {
public:
  explicit InputQueue(Engine&) {}

  void Push(InputEvent event) { events_.push_back(std::move(event)); }
  // The events queued since the last call, oldest first.
  std::vector<InputEvent> Take() {
    std::vector<InputEvent> taken;
    taken.swap(events_);
    return taken;
  }
  bool Empty() const { return events_.empty(); }

private:
  std::vector<InputEvent> events_;
};

} // namespace qb
