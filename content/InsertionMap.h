// A map that keeps its keys in the order they were first inserted (the order stored files and listings show), with
// linear look-ups: the maps it serves hold a few dozen keys.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qb {

template <class V> class InsertionMap {
public:
  using Entry = std::pair<std::string, V>;

  // The value under `key`, inserted at the end (default-made) when missing.
  V& operator[](const std::string& key) {
    if (V* found = Find(key)) return *found;
    return entries_.emplace_back(key, V{}).second;
  }
  V* Find(const std::string& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
  }
  const V* Find(const std::string& key) const { return const_cast<InsertionMap*>(this)->Find(key); }
  bool Contains(const std::string& key) const { return Find(key) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const Entry& at(std::size_t index) const { return entries_.at(index); }

private:
  std::vector<Entry> entries_;
};

} // namespace qb
