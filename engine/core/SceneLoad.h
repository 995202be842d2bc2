// The progress of a scene load started with Engine::LoadScene. The new scene is built in the background
// (its objects exist but have not woken) and waits at progress 0.9 until activation is allowed; then, at the start
// of the next frame, it replaces the current scene (survivors stay) and the load is done.
#pragma once

#include <memory>

namespace qb {

class SceneLoad {
public:
  struct State {
    int buildIndex = -1;
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
  };

  SceneLoad() = default;
  explicit SceneLoad(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool Valid() const { return state_ != nullptr; }
  float progress() const { return state_ ? state_->progress : 0; }
  bool isDone() const { return state_ && state_->isDone; }
  bool allowSceneActivation() const { return state_ && state_->allowSceneActivation; }
  void SetAllowSceneActivation(bool allow) {
    if (state_) state_->allowSceneActivation = allow;
  }

private:
  std::shared_ptr<State> state_;
};

} // namespace qb
