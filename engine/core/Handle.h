// A checked, non-owning reference to a scene object or component: Get() answers nullptr once it no longer exists.
#pragma once

#include "engine/core/Object.h"

#include <type_traits>

namespace qb {

template <class T> class Handle {
  static_assert(std::is_base_of_v<Object, T>, "Handle refers to objects of the scene tree");

public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : id_(object ? object->id() : ObjectId{}) {}
  Handle(T& object) : id_(object.id()) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Handle(const Handle<U>& other) : id_(other.id()) {}

  // The object, or nullptr once it has been destroyed. Main thread only.
  T* Get() const { return static_cast<T*>(Object::Find(id_)); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  ObjectId id() const { return id_; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

private:
  ObjectId id_;
};

using ObjectRef = Handle<Object>;

} // namespace qb
