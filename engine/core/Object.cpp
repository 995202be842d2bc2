// The object table: one slot per live object, reused with a new generation once its object is gone.
#include "engine/core/Object.h"

namespace qb {

namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 0;
};

struct ObjectTable {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

} // namespace

Object::Object() {
  ObjectTable& table = Table();
  std::uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  ++slot.generation;
  if (slot.generation == 0) ++slot.generation; // wrapped: 0 stays "nothing"
  slot.object = this;
  id_ = {index, slot.generation};
}

Object::~Object() {
  ObjectTable& table = Table();
  Slot& slot = table.slots[id_.index];
  slot.object = nullptr;
  table.freeSlots.push_back(id_.index);
}

Object* Object::Find(ObjectId id) {
  const ObjectTable& table = Table();
  if (id.index >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

} // namespace qb
