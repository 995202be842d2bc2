// The scene tree: ownership of children and components, sibling order, activity and the lifecycle calls that
// follow from it, and the 2D transform.
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {

// Builds and rearranges a tree of uniquely owned nodes and keeps each node's activity flag in step
// with its ancestors. Structural and activity changes (CreateChild, SetParent, SetActive) first
// edit the tree, then call RefreshHierarchy, which recomputes the flag from the parent or scene,
// brings the components in line through RefreshComponent and descends into the children. A node
// whose flag is unchanged ends the descent there. Callbacks run inside that walk and may re-enter
// it, so state is always written before the callback that reports it.
GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

// The explicit loops fix the order, because a vector does not specify the order in which it
// destroys its elements.
GameObject::~GameObject() {
  // Children first, then components, each last to first; lifecycle calls have already run (Engine::TearDown).
  while (!children_.empty()) children_.pop_back();
  while (!components_.empty()) components_.pop_back();
}

// The constructor is private, so std::make_unique could not reach it.
std::unique_ptr<GameObject> GameObject::Make(Scene& scene, std::string name) {
  return std::unique_ptr<GameObject>(new GameObject(scene, std::move(name)));
}

GameObject& GameObject::CreateChild(std::string name) {
  QB_ASSERT_MAIN_THREAD();
  children_.push_back(Make(*scene_, std::move(name)));
  GameObject& child = *children_.back();
  // Set before the refresh, which would otherwise take the child for a root and read the scene's
  // activity instead of this object's.
  child.parent_ = this;
  child.RefreshHierarchy();
  return child;
}

std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() {
  return parent_ ? parent_->children_ : scene_->roots_;
}
const std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() const {
  return parent_ ? parent_->children_ : scene_->roots_;
}

// Hands ownership to the caller and leaves parent_ as it was. The object must still be in the list
// that parent_ selects.
std::unique_ptr<GameObject> GameObject::Detach() {
  auto& siblings = Siblings();
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  // The slot holds a null pointer after the move, so erasing it does not destroy the object.
  siblings.erase(it);
  return self;
}

void GameObject::SetParent(GameObject* parent) {
  QB_ASSERT_MAIN_THREAD();
  // Naming the current parent again keeps the sibling order; the object does not move to the end.
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so an object is also refused as its own parent.
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      log::Error("SetParent: '{}' cannot move under its own descendant '{}'", name_, parent->name_);
      return;
    }
  }
  if (parent && parent->scene_ != scene_) {
    log::Error("SetParent: '{}' and '{}' are in different scenes", name_, parent->name_);
    return;
  }
  // Detach must run before parent_ changes, since Siblings() finds the old list through it;
  // afterwards the same call finds the new list.
  std::unique_ptr<GameObject> self = Detach();
  parent_ = parent;
  Siblings().push_back(std::move(self));
  RefreshHierarchy();
}

int GameObject::GetSiblingIndex() const {
  const auto& siblings = Siblings();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  QB_ASSERT_MAIN_THREAD();
  auto& siblings = Siblings();
  const int from = GetSiblingIndex();
  // Among 5 siblings, -2 becomes 0 and 9 becomes 4.
  const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  if (from == to) return;
  // Remove, then insert: a rotation of the range between the two places.
  auto first = siblings.begin();
  // With A B C D E, moving B from 1 to 3 rotates positions 1 to 3 left by one, giving A C D B E;
  // moving D from 3 to 1 rotates them right, giving A D B C E.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

void GameObject::SetActive(bool active) {
  QB_ASSERT_MAIN_THREAD();
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : scene_->active_;
  const bool should = parentActive && activeSelf_ && !IsDestroying();
  if (should == activeInHierarchy_) return;
  // Stored before any callback, so children created there see the new state and a nested refresh
  // with the same answer returns at once.
  activeInHierarchy_ = should;
  // Indices, not iterators: the callbacks may add components and children (which then set themselves up) or
  // change this object's activity again (every step below re-reads the current state).
  for (std::size_t i = 0; i < components_.size(); ++i) RefreshComponent(*components_[i]);
  RefreshEach(children_);
}

void GameObject::RefreshEach(std::vector<std::unique_ptr<GameObject>>& objects) {
  // A callback may move the object just refreshed out of the list (to the survivors' scene, say): then the next
  // one has taken its index.
  for (std::size_t i = 0; i < objects.size();) {
    GameObject* object = objects[i].get();
    object->RefreshHierarchy();
    // If a callback instead put something in front, an object already refreshed comes up again,
    // which is harmless because its state no longer changes.
    if (i < objects.size() && objects[i].get() == object) ++i;
  }
}

// Awake runs once, at the first refresh with the object active, even if the component is disabled.
// OnEnable and OnDisable then alternate, with live_ recording which came last.
void GameObject::RefreshComponent(Component& c) {
  if (activeInHierarchy_ && !c.awoken_ && !c.IsDestroying()) {
    c.awoken_ = true;
    c.Awake();
  }
  // Computed after Awake, which may have disabled or destroyed the component or deactivated the
  // object.
  const bool should = activeInHierarchy_ && c.enabled_ && !c.IsDestroying();
  if (should && !c.live_) {
    c.live_ = true;
    scene_->engine().ComponentLive(c);
    c.OnEnable();
  } else if (!should && c.live_) {
    c.live_ = false;
    scene_->engine().ComponentStopped(c);
    c.OnDisable();
  }
}

void GameObject::Attach(std::unique_ptr<Component> owned) {
  QB_ASSERT_MAIN_THREAD();
  Component& component = *owned;
  component.gameObject_ = this;
  components_.push_back(std::move(owned));
  // Comes last so that Awake already finds the component's owner set and the component in the
  // list.
  RefreshComponent(component);
}

// Only sets flags; the callbacks follow at the next refresh, where a destroying object or
// component counts as inactive.
void GameObject::MarkDestroying() {
  destroying_ = true;
  for (auto& component : components_) component->destroying_ = true;
  for (auto& child : children_) child->MarkDestroying();
}

// Scales, rotates, then translates, and passes the result up to the parent. With scale 2, rotation
// 90 and position (10, 0), the point (1, 0) becomes (2, 0), (0, 2) and finally (10, 2).
Vector3 GameObject::TransformPoint(Vector3 local) const {
  const float radians = localRotation_ * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const float x = local.x * localScale_.x;
  const float y = local.y * localScale_.y;
  Vector3 out{x * c - y * s + localPosition_.x, x * s + y * c + localPosition_.y,
              local.z * localScale_.z + localPosition_.z};
  return parent_ ? parent_->TransformPoint(out) : out;
}

Vector3 GameObject::InverseTransformPoint(Vector3 world) const {
  // Undoes the outermost ancestor first, the reverse of TransformPoint; (10, 2) in the example
  // there goes back through (0, 2) and (2, 0) to (1, 0).
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p -= localPosition_;
  const float radians = localRotation_ * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const float x = p.x * c + p.y * s;
  const float y = -p.x * s + p.y * c;
  // An axis scaled to 0 has no inverse; it yields 0 rather than infinity or NaN.
  auto divide = [](float v, float scale) { return scale != 0 ? v / scale : 0.0f; };
  return {divide(x, localScale_.x), divide(y, localScale_.y), divide(p.z, localScale_.z)};
}

Vector3 GameObject::lossyScale() const {
  Vector3 scale = localScale_;
  for (GameObject* p = parent_; p; p = p->parent_) {
    scale.x *= p->localScale_.x;
    scale.y *= p->localScale_.y;
    scale.z *= p->localScale_.z;
  }
  return scale;
}

} // namespace qb
