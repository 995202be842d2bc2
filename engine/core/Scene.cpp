// Scenes: their root objects, activation (waking the objects) and teardown.
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"

namespace qb {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { DestroyAll(); }

GameObject& Scene::CreateObject(std::string name) {
  QB_ASSERT_MAIN_THREAD();
  roots_.push_back(GameObject::Make(*this, std::move(name)));
  GameObject& object = *roots_.back();
  object.RefreshHierarchy();
  return object;
}

GameObject* Scene::FindRoot(std::string_view name) const {
  for (const auto& root : roots_)
    if (root->name() == name) return root.get();
  return nullptr;
}

void Scene::SetActive(bool active) {
  active_ = active;
  GameObject::RefreshEach(roots_);
}

void Scene::DestroyAll() {
  // Every OnDisable first, then every OnDestroy, so no teardown callback meets a half-destroyed scene.
  for (auto& root : roots_) root->MarkDestroying();
  for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->RefreshHierarchy();
  for (std::size_t i = 0; i < roots_.size(); ++i) engine_->RunOnDestroy(*roots_[i]);
  while (!roots_.empty()) roots_.pop_back();
}

} // namespace qb
