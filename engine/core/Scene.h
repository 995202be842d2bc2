// A scene: an ordered list of root objects built by a registered builder. Objects of a scene that is not active
// (still loading, with activation held back) exist but have not woken.
#pragma once

#include "engine/core/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qb {

class Engine;

class Scene {
public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // The registration order of its builder (Engine::AddScene); -1 for the survivors' scene.
  int buildIndex() const { return buildIndex_; }
  bool isActive() const { return active_; }
  Engine& engine() const { return *engine_; }

  // A new, active root object, last among the roots.
  GameObject& CreateObject(std::string name);
  std::size_t rootCount() const { return roots_.size(); }
  GameObject& GetRoot(std::size_t index) const { return *roots_[index]; }
  // The first root object of that name, or nullptr.
  GameObject* FindRoot(std::string_view name) const;

private:
  friend class Engine;
  friend class GameObject;

  void SetActive(bool active);
  // Tears every object down at once (OnDisable, then OnDestroy), last root first.
  void DestroyAll();

  Engine* engine_;
  std::string name_;
  int buildIndex_;
  bool active_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

} // namespace qb
