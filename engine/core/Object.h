// The base of everything in the scene tree that others may refer to: it owns a slot in the object table, so a
// `Handle` to it can tell, without touching freed memory, that it no longer exists.
#pragma once

#include <cstdint>
#include <vector>

namespace qb {

// An object's place in the object table: the slot's index and the generation the slot had when it was given out.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0; // 0 is never handed out, so a default ObjectId refers to nothing
  friend constexpr bool operator==(ObjectId, ObjectId) = default;
};

class Object {
public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectId id() const { return id_; }
  // Set once Destroy has been asked for; the object still exists until the end of the frame.
  bool IsDestroying() const { return destroying_; }

  // The live object in a slot, or nullptr once that object is gone. Main thread only.
  static Object* Find(ObjectId id);

protected:
  Object();

private:
  friend class GameObject;
  friend class Component;
  friend class Engine;
  ObjectId id_;
  bool destroying_ = false;
};

} // namespace qb
