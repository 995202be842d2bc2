// The line renderers a replay draws with: handed out by Get, given back by Release, never destroyed while the pool
// lives, so replays after the first allocate no lines. New lines are copies of `lineTemplate`.
#pragma once

#include "engine/render/LineRenderer.h"

#include <memory>
#include <vector>

namespace qb {

class LineRendererPool {
public:
  LineRenderer lineTemplate;

  // The last idle line, or a copy of the template when none is idle; listed as in use.
  LineRenderer* Get();
  // A line that is not in use is ignored; else it becomes idle.
  void Release(LineRenderer* line);
  // Every line in use becomes idle.
  void Clear();

  std::size_t IdleCount() const { return renderers_.size(); }
  std::size_t InUseCount() const { return currentUsing_.size(); }

private:
  std::vector<std::unique_ptr<LineRenderer>> renderers_;
  std::vector<std::unique_ptr<LineRenderer>> currentUsing_;
};

} // namespace qb
