// A node of the scene tree: a name, a transform (local position, rotation about z, scale), ordered children and
// components. It owns its children and components; everything else refers to it through Handle<GameObject>.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qb {

class Scene;

class GameObject final : public Object {
public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Scene& scene() const { return *scene_; }

  // --- Tree -------------------------------------------------------------------------------------------------
  // nullptr for a root of its scene.
  GameObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject& GetChild(std::size_t index) const { return *children_[index]; }
  // A new, active child, last among its siblings.
  GameObject& CreateChild(std::string name);
  // Moves this object under `parent` (nullptr: a root of its scene), last among its new siblings, keeping its
  // local transform. A parent inside this object's own subtree, or in another scene, is refused (logged).
  void SetParent(GameObject* parent);

  // The index among its siblings (the scene's roots for a root object).
  int GetSiblingIndex() const;
  // Removes the object from its siblings and inserts it at `index`, clamped to 0 ... siblings - 1; later
  // siblings shift. So moving from 1 to 3 among 5 leaves it at 3 with the old 2 and 3 at 1 and 2.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // --- Activity ---------------------------------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  // Active itself, every ancestor active, its scene active, and not being destroyed.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs Awake, OnEnable or OnDisable on the subtree's components as their state changes, at once.
  void SetActive(bool active);

  // --- Components -------------------------------------------------------------------------------------------
  template <class T, class... Args> T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& component = *owned;
    Attach(std::move(owned));
    return component;
  }
  // The first component of type T (or derived from it) on this object, or nullptr.
  template <class T> T* GetComponent() const {
    for (const auto& component : components_)
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    return nullptr;
  }
  // The first T on this object or its descendants, depth first; inactive objects only when asked.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* found = GetComponent<T>()) return found;
    for (const auto& child : children_)
      if (T* found = child->template GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& component : components_)
      if (auto* found = dynamic_cast<T*>(component.get())) out.push_back(found);
    for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  std::size_t componentCount() const { return components_.size(); }
  Component& GetComponentAt(std::size_t index) const { return *components_[index]; }

  // --- Transform --------------------------------------------------------------------------------------------
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 position) { localPosition_ = position; }
  // Rotation about z in degrees, counter-clockwise.
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale) { localScale_ = scale; }

  // Object space to world space through every ancestor's scale, rotation and position.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
  void SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  }
  // The product of the scales down the tree (rotation ignored).
  Vector3 lossyScale() const;

private:
  friend class Scene;
  friend class Engine;
  friend class Component;

  GameObject(Scene& scene, std::string name);
  static std::unique_ptr<GameObject> Make(Scene& scene, std::string name);

  void Attach(std::unique_ptr<Component> component);
  // Brings activeInHierarchy and every component's state in line with the tree; safe to call again from the
  // callbacks it runs.
  void RefreshHierarchy();
  void RefreshComponent(Component& component);
  static void RefreshEach(std::vector<std::unique_ptr<GameObject>>& objects);
  std::vector<std::unique_ptr<GameObject>>& Siblings();
  const std::vector<std::unique_ptr<GameObject>>& Siblings() const;
  std::unique_ptr<GameObject> Detach();
  void MarkDestroying();

  Scene* scene_;
  GameObject* parent_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  Vector3 localPosition_;
  float localRotation_ = 0;
  Vector3 localScale_ = Vector3::One();
};

} // namespace qb
