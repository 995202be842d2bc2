// The replay line pool.
#include "game/LineRendererPool.h"

#include <algorithm>

namespace qb {

// Moves owning pointers between an idle list and an in-use list: Get hands out a raw pointer whose
// owner stays in the in-use list, and Release and Clear move that owner back.
LineRenderer* LineRendererPool::Get() {
  std::unique_ptr<LineRenderer> line;
  if (renderers_.empty()) {
    line = std::make_unique<LineRenderer>(lineTemplate);
  } else {
    line = std::move(renderers_.back());
    renderers_.pop_back();
  }
  LineRenderer* raw = line.get();
  currentUsing_.push_back(std::move(line));
  return raw;
}

void LineRendererPool::Release(LineRenderer* line) {
  const auto found = std::find_if(currentUsing_.begin(), currentUsing_.end(),
                                  [line](const std::unique_ptr<LineRenderer>& used) { return used.get() == line; });
  if (found == currentUsing_.end()) return;
  // The owner is taken out first because found may itself be the last entry; the next assignment
  // then only moves an empty pointer onto itself.
  std::unique_ptr<LineRenderer> owned = std::move(*found);
  *found = std::move(currentUsing_.back()); // the last entry takes its place
  currentUsing_.pop_back();
  renderers_.push_back(std::move(owned));
}

void LineRendererPool::Clear() {
  for (auto& line : currentUsing_) renderers_.push_back(std::move(line));
  currentUsing_.clear();
}

} // namespace qb
